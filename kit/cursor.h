// The wait cursor: show_wait_cursor() returns the cursor shown before;
// restore_cursor() shows that one again. Pairs nest. Long operations are
// wrapped in such a pair.
#pragma once

namespace dnv::kit {

enum Cursor { CURSOR_ARROW, CURSOR_WAIT };

Cursor show_wait_cursor();
void restore_cursor(Cursor previous);
Cursor current_cursor();

}  // namespace dnv::kit
