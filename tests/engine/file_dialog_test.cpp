// The Linux file dialogs of the file-selector plug-in, answered as a user would: the
// chosen file comes back to the caller, for opening and for saving.
#include "platform/plugins/file_selector/qt_file_selector.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

using namespace korvane::platform;
using korvane::test::spinUntil;

namespace {

// Searches the application's top-level widgets, because the selector gives its caller no pointer
// to the dialog it opens. Hidden dialogs are passed over, so one already answered in an earlier
// case cannot be taken for the current one.
QFileDialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// `path` is empty both while waiting and after a cancel, so `done` is what tells the two apart.
struct Answer {
    bool done = false;
    std::optional<QString> path;
};

// Holds the task by value but the answer by reference, so `answer` must outlive the coroutine.
// `done` is set last: once it reads true, `path` is final.
QCoro::Task<> collect(QCoro::Task<std::optional<QString>> task, Answer& answer)
{
    answer.path = co_await std::move(task);
    answer.done = true;
}

TEST(FileDialog, TheChosenFileReachesTheCaller)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("logo.png");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        const char* name;
        bool save;
        bool accept;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"open, chosen", false, true, existing},
        {"open, cancelled", false, false, std::nullopt},
        {"save, chosen", true, true, dir.filePath("card-1061-story.png")},
        {"save, cancelled", true, false, std::nullopt},
    };
    for (const Case& k : cases) {
        QtFileSelector selector;
        Answer answer;
        SaveFileRequest request{.title = QStringLiteral("حفظ صورة"),
                                .nameFilters = {QStringLiteral("PNG (*.png)")},
                                .fileName = QStringLiteral("card-1061-story.png"),
                                .defaultSuffix = QStringLiteral("png"),
                                .acceptLabel = QStringLiteral("حفظ"),
                                .rightToLeft = true};
        // The coroutine suspends while the dialog is up, which lets the test go on and answer it.
        auto runner = collect(k.save ? selector.saveFile(request)
                                     : selector.openFile(QStringLiteral("Logo"), {QStringLiteral("Images (*.png)")}),
                              answer);
        ASSERT_TRUE(spinUntil([] { return shownDialog() != nullptr; })) << k.name;
        QFileDialog* dialog = shownDialog();
        EXPECT_EQ(dialog->windowTitle(), k.save ? request.title : QStringLiteral("Logo")) << k.name;
        if (k.save) {
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave) << k.name;
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), request.acceptLabel) << k.name;
            EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft) << k.name;
            // The expected path lies in the temporary folder, so the dialog has to stand there
            // before a name is chosen.
            dialog->setDirectory(dir.path());
        }
        if (k.accept) {
            dialog->selectFile(*k.expected);
            // QFileDialog::accept is protected, so it is called by name through the meta-object;
            // reject is public.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        // Stops here on a timeout, since `path` means nothing before `done`.
        ASSERT_TRUE(spinUntil([&] { return answer.done; })) << k.name << ": the caller is still waiting";
        EXPECT_EQ(answer.path, k.expected) << k.name;
    }
}

}  // namespace
