// A hook for tests that drive the whole program from outside (synthesised
// mouse and keys under Xvfb): they must know where the controls lie on the
// screen without guessing pixels. When the environment variable
// ORVALEN_CONTROL_MAP names a file, the parts that draw a frame note what
// they drew (each visible control of the skinned dialogs, the work area's
// selection handles) and the presentation of the frame writes the notes to
// that file, one tab-separated line each, after a first line
// "backbuffer<TAB>width<TAB>height<TAB>frame<TAB>number<TAB>releases<TAB>count".
// The file is replaced whole at every presented frame (written under a
// temporary name, then renamed), so a reader always sees one complete
// frame, and the frame number tells it whether the program still draws.
// The count of key and mouse-button releases the program had taken from its
// queue before the frame tells a test that the frame shows the effect of
// the input it sent. Without the variable every call returns at once and
// nothing is kept.
// Any thread; the notes of all threads go into the next presented frame.
#pragma once

#include <string>

namespace ControlMap {

// Whether the environment asks for the map (read once).
bool Enabled();
// Appends one line (without its line end) to the frame being drawn.
void Note(const std::string& line);
// Counts one key or mouse-button release taken from the queue.
void NoteRelease();
// Ends the frame: writes its notes, then starts an empty one. The
// back-buffer size goes into the first line, so that a reader can scale to
// a window of another size.
void Publish(unsigned backBufferWidth, unsigned backBufferHeight);

}  // namespace ControlMap
