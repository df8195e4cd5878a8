#pragma once
// What the window tests share: a wizard window in a program folder of its own with the
// platform answered by the test (message boxes, shell, open-file dialog), a folder of
// source files made by the test, and the walk to a page.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PlatformDoubles.h"
#include "app/WizardWindow.h"
#include "platform/ColorDialog.h"
#include "platform/FileSystem.h"
#include "widgets/HotLabel.h"
#include "widgets/ShellDialogs.h"

namespace QTest {
template <>
inline char* toString(const std::string& s) {
    return qstrdup(s.c_str());
}
template <>
inline char* toString(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += "[" + line + "]";
    return qstrdup(joined.c_str());
}
}  // namespace QTest

namespace quillory::testing {

// An open-file dialog that answers what the test scripted, in order (a list of full
// paths in the file system's UTF-8 names, or nothing for a cancel), and remembers what
// it was asked.
class ScriptedChooser : public FileChooser {
public:
    ScriptedChooser() { SetFileChooser(this); }
    ~ScriptedChooser() override { SetFileChooser(nullptr); }

    void Choose(std::vector<std::string> paths) { answers_.push_back(std::move(paths)); }
    void CancelNext() { answers_.push_back(std::nullopt); }

    std::optional<std::vector<std::string>> ChooseFiles(const OpenFileRequest& request) override {
        asked.push_back(request);
        if (answers_.empty()) return std::nullopt;
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<OpenFileRequest> asked;

private:
    std::deque<std::optional<std::vector<std::string>>> answers_;
};

// The colour dialog: answers the queued colours (nullopt is a cancel) and remembers the
// colour each opening started with.
class ScriptedColorChooser : public ColorChooser {
public:
    ScriptedColorChooser() { SetColorChooser(this); }
    ~ScriptedColorChooser() override { SetColorChooser(nullptr); }
    std::optional<QColor> ChooseColor(QWidget*, const QColor& initial) override {
        initials.push_back(initial);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<QColor>> answers;
    std::vector<QColor> initials;
};

// The byte-order marks a test file may start with.
inline const std::string kUtf8Mark = "\xEF\xBB\xBF";
inline const std::string kUtf16LeMark = "\xFF\xFE";
inline const std::string kUtf16BeMark = "\xFE\xFF";
inline const std::string kUtf32LeMark = std::string("\xFF\xFE\x00\x00", 4);

inline std::string FixtureBook() { return std::string(QUILLORY_FIXTURES) + "/book/"; }

// The base of the window tests: a fresh program folder, boxes, shell and chooser for
// every test, and the window started in that folder.
class PageTest : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<ScriptedChooser> chooser_;
    std::unique_ptr<WizardWindow> form_;

    std::string Folder() const { return dir_->path().toStdString() + "/"; }
    std::string ProgramFolder() const { return Folder() + "program/"; }
    std::string WorkFolder() const { return ProgramFolder() + "Temporary Ebook Files/"; }
    std::string SettingsPath() const { return ProgramFolder() + "Quillory.ini"; }
    // A folder of source files made by the test.
    std::string Books() const { return Folder() + "books/"; }
    std::string Book(const std::string& name) const { return Books() + name; }
    void WriteBook(const std::string& name, const std::string& bytes) const { WriteFileBytes(Book(name), bytes); }

    // The folders and the platform's answers, before the window starts (a test may
    // write a settings file first).
    void SetUpFolders() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(CreateFolder(ProgramFolder()));
        QVERIFY(CreateFolder(Books()));
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        shell_ = std::make_unique<RecordingShell>();
        chooser_ = std::make_unique<ScriptedChooser>();
        OpenDialogSettings = TOpenFileDialog{};
    }

    // Starts the window in the program folder and shows it, unless start-up failed.
    WizardWindow& StartWindow() {
        form_ = std::make_unique<WizardWindow>(ProgramFolder());
        if (!form_->StartupFailed()) {
            form_->show();
            if (!QTest::qWaitForWindowExposed(form_.get())) qWarning("window not exposed");
        }
        return *form_;
    }

    // A started window; fails the test when start-up failed.
    void StartUsableWindow() {
        StartWindow();
        QVERIFY(!form_->StartupFailed());
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void SetUpWindow() {
        SetUpFolders();
        StartUsableWindow();
    }

    void TearDownWindow() {
        if (form_) {
            boxes_->defaultAnswer = MessageAnswer::Yes;
            form_->close();
        }
        form_.reset();
        chooser_.reset();
        shell_.reset();
        boxes_.reset();
        SetCurrentDirectory(QDir::tempPath().toStdString());
        dir_.reset();
    }

    template <typename T>
    T* W(const char* name) const {
        T* w = form_->findChild<T*>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QPushButton* Button(const char* name) const { return W<QPushButton>(name); }
    QPushButton* Next() const { return Button("btnNext"); }
    QPushButton* Back() const { return Button("btnBack"); }
    QPushButton* Cancel() const { return Button("btnCancel"); }
    QString Title() const { return W<QLabel>("lblPageTitle")->text(); }
    QLineEdit* Edit(const char* name) const { return W<QLineEdit>(name); }
    QListWidget* List(const char* name) const { return W<QListWidget>(name); }
    QString Page() const { return QString::fromStdString(form_->CurrentPageName()); }
    const PublicationRecord& Record() const { return form_->PackageInfo(); }
    const Globals& Global() const { return form_->GlobalState(); }

    QStringList Lines(const char* listName) const {
        QStringList lines;
        QListWidget* list = List(listName);
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    // The texts of the boxes shown since the test began, and a check that none was.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const ShownMessage& m : boxes_->shown) texts.push_back(m.text);
        return texts;
    }

    // Walks a new e-book with Next from the Intro page to the Documents page.
    void WalkToDocuments() {
        Next()->click();  // source
        Next()->click();  // author
        Edit("ebAuthorFirstName")->setText("Jane");
        Edit("ebAuthorLastName")->setText("Doe");
        Edit("ebTitle")->setText("Crossing");
        Next()->click();  // content
        Next()->click();  // description
        Edit("ebDescription")->setText("A short crossing.");
        Edit("ebCoverage")->setText("Brittany");
        Next()->click();
        QCOMPARE(Page(), QString("documents"));
    }

    // Add on the Documents page with the dialog answering these files.
    void AddDocuments(const std::vector<std::string>& paths) {
        chooser_->Choose(paths);
        Button("hbAddDocsAdd")->click();
    }

    // Saves a picture of the window when QUILLORY_PAGE_PICTURES names a folder (for
    // looking at the pages in the states the tests bring them to).
    void Picture(const char* name) const {
        const QByteArray folder = qgetenv("QUILLORY_PAGE_PICTURES");
        if (folder.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QApplication::processEvents();
        form_->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    }
};

// A window whose books are published for real: a home folder of its own (its Documents
// folder receives the books), the reading application found through the fixtures'
// desktop entries, and the build's package compiler beside the wizard.
class PublishingWindowTest : public PageTest {
protected:
    std::unique_ptr<QTemporaryDir> home_;

    std::string Documents() const { return home_->path().toStdString() + "/Documents/"; }

    static void UseFixtureReader() {
        qputenv("XDG_DATA_HOME", QByteArray(QUILLORY_FIXTURES) + "/app/xdg-plain");
        qputenv("XDG_DATA_DIRS", QByteArray(QUILLORY_FIXTURES) + "/app/xdg-reader");
    }

    void SetUpHomeAndWindow() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        QVERIFY(QDir(home_->path()).mkpath("Documents"));
        qputenv("HOME", home_->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home_->path() + "/.config").toLocal8Bit());
        SetUpWindow();
    }

    void TearDownHomeAndWindow() {
        TearDownWindow();
        home_.reset();
    }

#ifdef KESTRUNE_PATH
    // The compiler beside the wizard's program, as an installation has it.
    // (A copy: the compiler writes its log beside the file it was started from.)
    void InstallCompiler() {
        QVERIFY(CopyFileReplacing(KESTRUNE_PATH, ProgramFolder() + kCompilerFileName));
        QVERIFY(QFile::setPermissions(QString::fromStdString(ProgramFolder() + kCompilerFileName),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
#endif
};

}  // namespace quillory::testing
