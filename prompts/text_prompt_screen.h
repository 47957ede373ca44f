// The two text prompts, boxes over the upper screen with the caller's
// title and "Done" and no cancel: one line (dialog 126) and a short note
// of several lines (dialog 138). Each opens with the whole text selected,
// so that typing replaces it, and raises the input panel while it shows.
// Texts are UTF-8.
#pragma once

#include <string>

namespace dnv {

constexpr int TEXT_PROMPT_DIALOG = 126;
constexpr int TEXT_PROMPT_BOX = 1053;
constexpr int TEXT_PROMPT_DONE = 1054;

constexpr int NOTES_PROMPT_DIALOG = 138;
constexpr int NOTES_PROMPT_BOX = 1095;
constexpr int NOTES_PROMPT_DONE = 1096;

// Edits `text` in place on one line, at most `limit` characters typed and 49
// kept. "Done" (or the prompt closed any other way) returns the box's
// content, even empty.
void text_prompt(const std::string& title, std::string& text, int limit);

// Edits `text` in place on several lines, at most 100 characters typed
// (a line break counts two) and 99 kept.
void notes_prompt(const std::string& title, std::string& text);

}  // namespace dnv
