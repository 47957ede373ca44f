// The PDF module ("pdf_qt", platform/module_loader.h): Qt's QPdfWriter
// behind a table of plain functions. platform/pdf.cpp loads it on the first
// PDF written, so only a program that writes one loads Qt's GUI library.
//
// The table's entry carries its layout's version in its name: a module of
// another layout has no such entry and is not loaded.
#pragma once

#include <string>

#include "platform/pdf.h"

namespace dnv {

constexpr const char* PDF_MODULE = "pdf_qt";
constexpr const char* PDF_MODULE_ENTRY = "dnv_pdf_module_v1";

struct PdfModule {
    // Draws the document into `bytes`: 1, or 0 with `why` set. Runs on the
    // thread of the application object; without one (a command-line tool)
    // the module makes one on Qt's "offscreen" platform first, which it
    // keeps for the rest of the process.
    int (*render)(const PdfDocument& document, std::string& bytes, std::string& why);
};

}  // namespace dnv

// The module's table.
extern "C" const dnv::PdfModule* dnv_pdf_module_v1();
