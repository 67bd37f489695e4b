#!/usr/bin/env bash
# install-registry.sh PROGRAM_FOLDER: the install step. Writes the machine
# values the program reads from "Registry.ini" beside itself: "Language"
# from the user's locale (Russian for ru_*, English otherwise) and
# "ManualFileName", the shipped manual in that language. Values already
# there (a language chosen by hand) are kept.
set -euo pipefail
bin=$(cd "$1" && pwd)
ini="$bin/Registry.ini"
if [ -f "$ini" ] && grep -q '^\[Software\\Orvalen\\Orvalen\]' "$ini"; then
  exit 0
fi
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
case "$locale" in
  ru_*|ru) language=Russian manual="$bin/Manual/Orvalen-ru.html" ;;
  *)       language=English manual="$bin/Manual/Orvalen-en.html" ;;
esac
{
  printf '[Software\\Orvalen\\Orvalen]\n'
  printf 'Language="%s"\n' "$language"
  printf 'ManualFileName="%s"\n' "$manual"
} >> "$ini"
