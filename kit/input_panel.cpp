// The input panel's state.
#include "kit/input_panel.h"

namespace dnv::kit {
namespace {

bool g_panel_up = false;

}  // namespace

void raise_input_panel() { g_panel_up = true; }
void lower_input_panel() { g_panel_up = false; }
bool input_panel_up() { return g_panel_up; }

}  // namespace dnv::kit
