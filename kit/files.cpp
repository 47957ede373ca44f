// The desktop's save dialog and viewer.
#include "kit/files.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "kit/convert.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

// The folder of the last file saved this run.
QString g_last_folder;

QString start_folder() {
    if (!g_last_folder.isEmpty() && QDir(g_last_folder).exists()) return g_last_folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

QString filter_of(const FileType& t) {
    return qs(t.label) + QStringLiteral(" (*.") + qs(t.suffix) + QStringLiteral(")");
}

// The offered type whose suffix the name ends in, or -1.
int type_of_name(const QString& name, const std::vector<FileType>& types) {
    const QString suffix = QFileInfo(name).suffix();
    for (size_t i = 0; i < types.size(); ++i)
        if (!suffix.isEmpty() && suffix.compare(qs(types[i].suffix), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

SaveAnswer ask_save_path(const SaveRequest& request) {
    SaveAnswer answer;
    if (request.types.empty()) return answer;
    const int first = request.type >= 0 && request.type < static_cast<int>(request.types.size()) ? request.type : 0;
    QWidget* parent = device_window();
    QFileDialog dialog(parent, qs(request.title), start_folder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType& t : request.types) filters << filter_of(t);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[first]);
    dialog.setDefaultSuffix(qs(request.types[static_cast<size_t>(first)].suffix));
    dialog.selectFile(qs(request.name));
    // A type chosen in the dialog changes the suffix of the name in it when
    // that is the suffix of another offered type, and is the suffix a name
    // typed without one gets.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request, filters](const QString& f) {
        const int chosen = static_cast<int>(filters.indexOf(f));
        if (chosen < 0) return;
        const QString suffix = qs(request.types[static_cast<size_t>(chosen)].suffix);
        dialog.setDefaultSuffix(suffix);
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return;
        const QFileInfo info(files.first());
        if (type_of_name(info.fileName(), request.types) >= 0 && !QFileInfo(files.first()).isDir())
            dialog.selectFile(info.completeBaseName() + QLatin1Char('.') + suffix);
    });
    dialog.setWindowModality(Qt::WindowModal);
    const int result = dialog.exec();
    // The keyboard back to the device window, whichever way the dialog
    // closed (a window manager may hand it elsewhere).
    parent->activateWindow();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;

    QString path = dialog.selectedFiles().first();
    int type = type_of_name(path, request.types);
    if (type < 0) {
        // The chosen type's suffix, when the desktop's dialog left it off.
        type = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
        if (type < 0) type = first;
        if (QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + qs(request.types[static_cast<size_t>(type)].suffix);
    }
    g_last_folder = QFileInfo(path).absolutePath();
    answer.path = path.toStdString();
    answer.type = type;
    return answer;
}

bool open_in_viewer(const std::string& path) {
    ensure_app();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)))) return true;
    // A platform without the desktop's services (a bare X server, the
    // offscreen one) still has the freedesktop.org opener.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {qs(path)});
}

}  // namespace dnv::kit
