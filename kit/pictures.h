// The program's pictures, by number. They are drawn in code (pictures.cpp),
// opaque, at these sizes in pixels:
//
//   NUMBER  SIZE     PICTURE
//   104     75 x 19  "Meds" button (medication list)      142 pressed
//   105     75 x 18  "Schedule" button (day schedule)     146 pressed
//   106     75 x 18  "911" button                         143 pressed
//   107     75 x 19  "Log" button                         144 pressed
//   145     75 x 19  a blank pressed button
//   110     30 x 17  the item lists' image strip: two 15 x 17 cells,
//                    0 blank, 1 a green dot
//   111    160 x 1   separator line
//   112     20 x 20  tips symbol "i" for the dark title bar
//   123     20 x 20  tips symbol "i" on white (title strips narrower than 240)
//   114     16 x 16  drop-down arrow (also the alarm-mute icon)
//   115     23 x 16  keyboard (raises and lowers the input panel)
//   118     16 x 14  up arrow                             120 down arrow
//   130    209 x 41  product title "Dosanova"
//   131    184 x 81  banner background
//   133     62 x 62  medical symbol of the main screen
//   147     18 x 18  menu symbol
//   150     64 x 64  product logo (about screen)
//   151    136 x 34  prompt icons, four 34 x 34 cells: 0 error, 1 information,
//                    2 warning, 3 question
//
// Draw them with draw_picture() (kit/canvas.h) or show them in a picture
// control (kit/controls.h).
#pragma once

#include <vector>

#include "kit/canvas.h"
#include "kit/geometry.h"

namespace dnv::kit {

// Size of picture `number`; 0 x 0 for a number that has no picture.
Size picture_size(int number);

// The picture's pixels (empty for an unknown number).
Image picture_image(int number);

// Every picture number, ascending.
std::vector<int> picture_numbers();

// Cells of picture 151, the prompt icons.
constexpr int PROMPT_ICON_SIZE = 34;
enum PromptIcon { PROMPT_ERROR = 0, PROMPT_INFORMATION = 1, PROMPT_WARNING = 2, PROMPT_QUESTION = 3 };

}  // namespace dnv::kit
