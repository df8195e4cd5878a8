// Renders every page of the wizard window to PNG files, walking the wizard the way a
// user would: quillory_screenshots <output folder>. Run it with QT_QPA_PLATFORM=offscreen.
// The window works in a folder of its own, so no settings of a real installation change.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

#include "app/TForm1.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"

namespace {

using namespace quillory;

// Questions are answered Yes; nothing is opened.
class QuietBoxes : public MessageBoxes {
public:
    MessageAnswer Show(MessageKind, const std::string& text, MessageButtons buttons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};
class QuietShell : public Shell {
public:
    bool OpenAddress(const std::string&) override { return true; }
    bool OpenDocument(const std::string&) override { return true; }
    bool OpenFolder(const std::string&) override { return true; }
};

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(name);
    if (!w) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(2);
    }
    return w;
}

void Click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrepareWizardApplication();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QuietBoxes boxes;
    QuietShell shell;
    SetMessageBoxes(&boxes);
    SetShell(&shell);

    QTemporaryDir programFolder;
    TForm1 form(programFolder.path().toStdString());
    if (form.StartupFailed()) return 1;
    form.show();
    int written = 0;
    auto shoot = [&](const char* name) {
        QApplication::processEvents();
        const QString path = out + "/" + name + ".png";
        if (!form.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        ++written;
    };
    auto next = [&] { Find<QPushButton>(form, "btnNext")->click(); };

    shoot("intro");
    next();
    shoot("source");
    Find<QRadioButton>(form, "rbSourceOPF")->setChecked(true);
    shoot("source-package");
    Find<QRadioButton>(form, "rbSourceNew")->setChecked(true);
    next();
    Find<QLineEdit>(form, "ebAuthorFirstName")->setText("Jane");
    Find<QLineEdit>(form, "ebAuthorLastName")->setText("Doe");
    Find<QLineEdit>(form, "ebTitle")->setText("Wuthering Heights");
    shoot("author");
    next();
    shoot("content");
    next();
    auto* subjects = Find<QListWidget>(form, "lbSubjects");
    subjects->item(40)->setCheckState(Qt::Checked);  // Literature
    subjects->item(67)->setCheckState(Qt::Checked);  // Religion
    subjects->scrollToItem(subjects->item(37), QAbstractItemView::PositionAtTop);
    Find<QLineEdit>(form, "ebDescription")->setText("A tale of love and revenge on the Yorkshire moors.");
    Find<QLineEdit>(form, "ebCoverage")->setText("The West Riding of Yorkshire, 1771 to 1802");
    shoot("description");
    next();
    auto* documents = Find<QListWidget>(form, "lbAddDocs");
    documents->addItems({"Title page.html", "Chapter 1.txt", "Chapter 2.txt", "Chapter 3.xhtml"});
    Find<QPushButton>(form, "btnNext")->setEnabled(true);
    shoot("documents");
    Click(Find<QLabel>(form, "lblAddDocsMoreInfo"));
    shoot("info-documents");
    Click(Find<QLabel>(form, "HotLabel1"));
    next();
    shoot("toc");
    Click(Find<QLabel>(form, "lblChapterHeadingMoreInfo"));
    shoot("info-toc");
    Click(Find<QLabel>(form, "HotLabel1"));
    next();
    shoot("images");
    next();
    shoot("publish");
    next();
    shoot("publishing");
    form.ShowPage("finished");
    shoot("finished");

    std::printf("%d pictures written to %s\n", written, qPrintable(QDir(out).absolutePath()));
    form.hide();
    SetMessageBoxes(nullptr);
    SetShell(nullptr);
    return 0;
}
