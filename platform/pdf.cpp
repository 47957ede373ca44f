// Writing PDFs through the PDF module (platform/pdf_module_qt.h), loaded on
// the first PDF written.
#include "platform/pdf.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/module_loader.h"
#include "platform/pdf_module_qt.h"

namespace dnv {
namespace {

// The module's table, or nullptr without the module; looked for once.
const PdfModule* pdf_module() {
    // The flag is set before the lookup, so a module that fails to load is looked for only once;
    // every later call answers nullptr at once.
    static bool looked = false;
    static const PdfModule* module = nullptr;
    if (!looked) {
        looked = true;
        using Entry = const PdfModule* (*)();
        const auto entry = reinterpret_cast<Entry>(module_entry(PDF_MODULE, PDF_MODULE_ENTRY));
        module = entry ? entry() : nullptr;
    }
    return module;
}

// A null `why` means the caller wants no reason, and the text is dropped.
void say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Why a file could not be written there, in a person's words.
std::string write_problem(const std::string& path, int error) {
    std::error_code ec;
    const std::filesystem::path file(path);
    // A bare name such as "out.pdf" has no parent path, so its folder is taken to be the working
    // directory.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, ec)) return "no folder " + folder.string();
    if (std::filesystem::is_directory(file, ec)) return "a folder is in its place";
    // An error of 0 gives an empty reason, and pdf_write then adds no parentheses.
    return error ? std::strerror(error) : "";
}

}  // namespace

int pdf_render(const PdfDocument& document, std::string& bytes, std::string* why) {
    const PdfModule* module = pdf_module();
    if (!module) {
        say(why, "the PDF writer cannot be loaded (" + module_dir() + "/" + PDF_MODULE + ".so)");
        return 0;
    }
    std::string reason;
    if (!module->render(document, bytes, reason)) {
        // A module that fails without a reason still gets a one-line one here.
        say(why, reason.empty() ? "the PDF could not be drawn" : reason);
        return 0;
    }
    return 1;
}

int pdf_write(const std::string& path, const PdfDocument& document, std::string* why) {
    std::string pdf;
    if (!pdf_render(document, pdf, why)) return 0;
    const Bytes bytes(pdf.begin(), pdf.end());
    // Cleared first, so a failure that sets no errno is not reported with an older code left from
    // an earlier call.
    errno = 0;
    if (!replace_file_atomically(path, bytes)) {
        const std::string problem = write_problem(path, errno);
        say(why, "cannot write " + path + (problem.empty() ? "" : " (" + problem + ")"));
        return 0;
    }
    return 1;
}

}  // namespace dnv
