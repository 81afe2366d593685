// Linux (X11): input synthesis through XTest.
#include "platform/platform.h"

namespace tovarek::platform {

struct InputSynth {};

void InputSynthDeleter::operator()(InputSynth* synth) const { delete synth; }

InputHandle create_input() { return nullptr; }
void move_pointer_by(InputSynth&, std::int32_t, std::int32_t) {}
void scroll_lines_vertical(InputSynth&, std::int32_t) {}
void scroll_lines_horizontal(InputSynth&, std::int32_t) {}
void press_button(InputSynth&, Button) {}
void release_button(InputSynth&, Button) {}
void click_button(InputSynth&, Button) {}
void release_held_buttons(InputSynth&) {}

}  // namespace tovarek::platform
