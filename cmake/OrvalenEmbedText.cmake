# cmake -DIN=<text file> -DOUT=<.cpp> -DSYMBOL=<name> -P OrvalenEmbedText.cmake
# Writes a C++ source defining `extern const char <name>[]` as the text.
file(READ ${IN} text)
set(close ")orvalen_text\"")
string(FIND "${text}" "${close}" found)
if(NOT found EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string terminator ${close}")
endif()
file(WRITE ${OUT}.part "// Made by the build from ${IN}.\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"orvalen_text(${text})orvalen_text\";\n")
file(RENAME ${OUT}.part ${OUT})
