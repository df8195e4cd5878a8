// Renders every page of the wizard window, the log viewer and the About box to PNG
// files, walking the wizard the way a user would and publishing for real:
//   quillory_screenshots <output folder>        (run it with QT_QPA_PLATFORM=offscreen)
// A short book is written into a temporary folder and published with the package compiler
// that lies beside this program (build/bin/Kestrune), with its EPUB copy; a second book,
// whose picture is broken, shows the failed publication and its log; the first book's
// package, published again with a folder in the way of its EPUB copy, shows that failure. The windows work in folders of their
// own and the books are saved in a temporary documents folder, so nothing of a real
// installation changes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/WizardWindow.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "widgets/ShellDialogs.h"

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
// The open-file dialog answers the files the walk names next.
class WalkChooser : public FileChooser {
public:
    std::vector<std::string> next;
    std::optional<std::vector<std::string>> ChooseFiles(const OpenFileRequest&) override {
        if (next.empty()) return std::nullopt;
        auto files = next;
        next.clear();
        return files;
    }
};

[[noreturn]] void Fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(name);
    if (!w) Fail(QString("no control ") + name);
    return w;
}

void Click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) Fail("cannot write " + path);
}

// The demonstration book: a title page with two named anchors, two plain-text chapters
// and an XHTML chapter, and a cover picture.
void WriteDemoBook(const QString& folder) {
    WriteText(folder + "/Title page.html",
              "<html><head><title>Wuthering Heights</title></head><body>\n"
              "<h1 align=\"center\"><a name=\"title\">Wuthering Heights</a></h1>\n"
              "<p align=\"center\"><font size=\"4\">by Emily Bront&euml;</font></p>\n"
              "<h2><a name=\"preface\">A note on this edition</a></h2>\n"
              "<p>The first three chapters, set as a sample of the wizard's work.</p>\n"
              "</body></html>\n");
    WriteText(folder + "/Chapter 1.txt",
              "1801. I have just returned from a visit to my landlord, the solitary neighbour that I "
              "shall be troubled with. This is certainly a beautiful country! In all England, I do not "
              "believe that I could have fixed on a situation so completely removed from the stir of "
              "society.\r\n\r\nA perfect misanthropist's heaven: and Mr. Heathcliff and I are such a "
              "suitable pair to divide the desolation between us.\r\n");
    WriteText(folder + "/Chapter 2.txt",
              "Yesterday afternoon set in misty and cold. I had half a mind to spend it by my study "
              "fire, instead of wading through heath and mud to Wuthering Heights.\r\n");
    WriteText(folder + "/Chapter 3.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter 3</title></head><body>\n"
              "<p>While leading the way upstairs, she recommended that I should hide the candle, and "
              "not make a noise.</p>\n</body></html>\n");
    QImage cover(600, 800, QImage::Format_RGB32);
    QPainter p(&cover);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(70, 80, 110));
    sky.setColorAt(0.6, QColor(150, 140, 150));
    sky.setColorAt(1, QColor(80, 90, 60));
    p.fillRect(cover.rect(), sky);
    p.setPen(Qt::white);
    QFont title("Liberation Serif");
    title.setPixelSize(64);
    p.setFont(title);
    p.drawText(QRect(0, 120, 600, 200), Qt::AlignCenter | Qt::TextWordWrap, "Wuthering Heights");
    title.setPixelSize(36);
    p.setFont(title);
    p.drawText(QRect(0, 600, 600, 80), Qt::AlignCenter, "Emily Bront\u00eb");
    p.end();
    if (!cover.save(folder + "/moors.jpg", "JPG", 90)) Fail("cannot write the cover picture");
}

// A book the compiler refuses: its picture is no JPEG.
void WriteBrokenBook(const QString& folder) {
    WriteText(folder + "/Plates.html",
              "<html><head><title>Plates</title></head><body>\n"
              "<h1>Plates</h1>\n<p><img src=\"plate.jpg\" alt=\"The first plate\"></p>\n</body></html>\n");
    WriteText(folder + "/plate.jpg", "This file is named like a JPEG picture but holds text.\n");
}

// One window of the wizard in a program folder of its own, with the compiler beside it.
class Walk {
public:
    Walk(const QString& out, const QString& compiler, int& written) : out_(out), written_(written) {
        if (!programFolder_.isValid()) Fail("no temporary folder");
        const std::string program = programFolder_.path().toStdString() + "/";
        if (!CopyFileReplacing(compiler.toStdString(), program + kCompilerFileName))
            Fail("cannot copy the compiler " + compiler);
        QFile::setPermissions(QString::fromStdString(program + kCompilerFileName),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        form_ = std::make_unique<WizardWindow>(programFolder_.path().toStdString());
        if (form_->StartupFailed()) Fail("the wizard could not start");
        form_->show();
        QApplication::processEvents();
    }
    ~Walk() { form_->close(); }

    WizardWindow& form() { return *form_; }
    template <typename T>
    T* find(const char* name) { return Find<T>(*form_, name); }
    std::string page() const { return form_->CurrentPageName(); }

    void shoot(const char* name) { save(name, form_->grab()); }
    void save(const char* name, const QPixmap& picture) {
        const QString path = out_ + "/" + name + ".png";
        if (!picture.save(path)) Fail("cannot write " + path);
        ++written_;
    }
    void next() {
        auto* button = find<QPushButton>("btnNext");
        if (!button->isEnabled()) Fail(QString("Next is disabled on the page ") + page().c_str());
        button->click();
        QApplication::processEvents();
    }

    // Next on Ready To Publish: the publication runs inside the click. The Publishing
    // page is pictured while the compiler works.
    void publish(const char* publishingPicture) {
        QElapsedTimer clock;
        bool shot = publishingPicture == nullptr;
        QTimer sampler;
        sampler.setInterval(50);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (shot || page() != "publishing") return;
            if (!clock.isValid()) clock.start();
            if (clock.elapsed() < 400) return;  // the progress bar has moved
            shoot(publishingPicture);
            shot = true;
        });
        sampler.start();
        // The compiler's own writer finishes a small book before the progress bar moves;
        // the calibre path takes the few seconds a large book would, for the picture.
        if (publishingPicture) qputenv("KESTRUNE_ENCODER", "calibre");
        next();
        if (publishingPicture) qunsetenv("KESTRUNE_ENCODER");
        sampler.stop();
        if (page() != "finished") Fail("the publication did not reach the Finished page");
    }

    // Clicks a control that opens a modal window, pictures that window and closes it.
    void shootModal(QWidget* opener, const char* name) {
        bool seen = false;
        QTimer::singleShot(200, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            QApplication::processEvents();
            save(name, modal->grab());
            seen = true;
            modal->close();
        });
        Click(opener);
        if (!seen) Fail(QString("no window opened for ") + name);
    }

private:
    QString out_;
    int& written_;
    QTemporaryDir programFolder_;
    std::unique_ptr<WizardWindow> form_;
};

void FillAuthorAndDescription(Walk& w) {
    w.find<QLineEdit>("ebAuthorFirstName")->setText("Emily");
    w.find<QLineEdit>("ebAuthorLastName")->setText("Bront\u00eb");
    w.find<QLineEdit>("ebTitle")->setText("Wuthering Heights");
}

}  // namespace

int main(int argc, char** argv) {
    // The books are saved in a documents folder of the run, and calibre keeps its
    // settings there too.
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath("Documents")) Fail("no temporary home");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    // A desktop where the reading application is registered for ".lit" books, as run.sh
    // registers calibre's viewer.
    const QString data = home.path() + "/.local/share";
    QDir().mkpath(data + "/applications");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    WriteText(data + "/applications/quillory-lit-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=E-book Viewer (.lit)\nExec=ebook-viewer %f\n"
              "MimeType=application/x-ms-reader;\nNoDisplay=true\n");

    QApplication app(argc, argv);
    PrepareWizardApplication();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const QString compiler = QCoreApplication::applicationDirPath() + "/" + kCompilerFileName;
    if (!QFile::exists(compiler)) Fail("the compiler " + compiler + " is missing; build the Kestrune target");
    QuietBoxes boxes;
    QuietShell shell;
    WalkChooser chooser;
    SetMessageBoxes(&boxes);
    SetShell(&shell);
    SetFileChooser(&chooser);
    int written = 0;

    QTemporaryDir sources;
    const QString bookFolder = sources.path() + "/Wuthering Heights";
    const QString brokenFolder = sources.path() + "/Plates";
    QDir().mkpath(bookFolder);
    QDir().mkpath(brokenFolder);
    WriteDemoBook(bookFolder);
    WriteBrokenBook(brokenFolder);
    auto inBook = [&](const char* name) { return (bookFolder + "/" + name).toStdString(); };

    {
        // The road of a new e-book, published.
        Walk w(out, compiler, written);
        w.shoot("intro");
        w.next();
        w.shoot("source");
        w.find<QRadioButton>("rbSourceOPF")->setChecked(true);
        w.shoot("source-package");
        w.find<QRadioButton>("rbSourceNew")->setChecked(true);
        w.next();
        FillAuthorAndDescription(w);
        w.shoot("author");
        w.next();
        w.shoot("content");
        w.next();
        auto* subjects = w.find<QListWidget>("lbSubjects");
        subjects->item(40)->setCheckState(Qt::Checked);  // Literature
        subjects->item(67)->setCheckState(Qt::Checked);  // Religion
        subjects->scrollToItem(subjects->item(37), QAbstractItemView::PositionAtTop);
        w.find<QLineEdit>("ebDescription")->setText("A tale of love and revenge on the Yorkshire moors.");
        w.find<QLineEdit>("ebCoverage")->setText("The West Riding of Yorkshire, 1771 to 1802");
        w.shoot("description");
        w.next();
        chooser.next = {inBook("Title page.html"), inBook("Chapter 1.txt"), inBook("Chapter 2.txt"),
                        inBook("Chapter 3.xhtml")};
        w.find<QPushButton>("hbAddDocsAdd")->click();
        w.shoot("documents");
        Click(w.find<QLabel>("lblAddDocsMoreInfo"));
        w.shoot("info-documents");
        Click(w.find<QLabel>("HotLabel1"));
        w.next();
        auto* toc = w.find<QListWidget>("lbTOC");
        toc->setCurrentRow(0);  // the first entry's title and description in the edits
        w.shoot("toc");
        Click(w.find<QLabel>("lblChapterHeadingMoreInfo"));
        w.shoot("info-toc");
        Click(w.find<QLabel>("HotLabel1"));
        w.next();
        chooser.next = {inBook("moors.jpg")};
        w.find<QPushButton>("hbImagesDesktopBrowse")->click();
        w.shoot("images");
        auto* pictures = w.find<QTabWidget>("PageControl3");
        pictures->setCurrentWidget(w.find<QWidget>("tsiPocketPC"));
        w.shoot("images-pocketpc");
        pictures->setCurrentWidget(w.find<QWidget>("tsiExLibris"));
        w.shoot("images-exlibris");
        w.next();
        w.shoot("publish-placeholder-name");  // the name still its placeholder: no Ex Libris page
        w.find<QLineEdit>("ebExLibrisName")->setText("Ellen Dean");
        w.find<QLineEdit>("ebExLibrisLocation")->setText("Gimmerton, Yorkshire  England");
        w.find<QCheckBox>("cbPublishEpub")->setChecked(true);
        w.shoot("publish");
        w.publish("publishing");
        w.shoot("finished");
        w.shootModal(w.find<QLabel>("lblFinishedBrindlecoeURL"), "about");
        w.next();  // Finish
    }
    {
        // A book the compiler refuses, its log, and the package option.
        Walk w(out, compiler, written);
        w.next();
        w.next();
        w.find<QLineEdit>("ebAuthorFirstName")->setText("Ellen");
        w.find<QLineEdit>("ebAuthorLastName")->setText("Dean");
        w.find<QLineEdit>("ebTitle")->setText("Plates");
        w.next();
        w.next();
        w.find<QLineEdit>("ebDescription")->setText("Plates of the moors.");
        w.find<QLineEdit>("ebCoverage")->setText("Yorkshire");
        w.next();
        chooser.next = {(brokenFolder + "/Plates.html").toStdString()};
        w.find<QPushButton>("hbAddDocsAdd")->click();
        w.find<QCheckBox>("cbAddDocsCreateTOC")->setChecked(false);
        w.next();
        w.find<QPushButton>("hbImagesExLibrisClear")->click();
        w.find<QTabWidget>("PageControl3")->setCurrentWidget(w.find<QWidget>("tsiExLibris"));
        w.shoot("images-exlibris-cleared");
        w.next();
        w.find<QCheckBox>("cbPublishPersonalize")->setChecked(false);
        w.shoot("publish-not-personalized");
        w.publish(nullptr);
        w.shoot("finished-failed");
        w.shootModal(w.find<QLabel>("lblPublicationFinishedAction"), "log-viewer");
        w.next();
    }
    {
        // The package option with the first book's saved package, published again with
        // a folder where its EPUB copy would go.
        Walk w(out, compiler, written);
        w.next();
        w.find<QRadioButton>("rbSourceOPF")->setChecked(true);
        const QString savedBook = home.path() + "/Documents/Emily Bront\u00eb - Wuthering Heights/";
        chooser.next = {(savedBook + "Emily Bront\u00eb - Wuthering Heights.opf").toStdString()};
        w.find<QPushButton>("btnSourceOPFBrowse")->click();
        w.shoot("source-package-chosen");
        w.next();
        w.find<QCheckBox>("cbPublishEpub")->setChecked(true);
        w.shoot("publish-package");
        const QString epub = savedBook + "Emily Bront\u00eb - Wuthering Heights.epub";
        QFile::remove(epub);
        if (!QDir().mkpath(epub)) Fail("cannot make the folder " + epub);
        w.publish(nullptr);
        w.shoot("finished-epub-failed");
        w.next();
    }

    {
        // A desktop without the reading application.
        QDir(data + "/applications").removeRecursively();
        Walk w(out, compiler, written);
        w.shoot("intro-no-reader");
    }

    std::printf("%d pictures written to %s\n", written, qPrintable(QDir(out).absolutePath()));
    SetMessageBoxes(nullptr);
    SetShell(nullptr);
    SetFileChooser(nullptr);
    return 0;
}
