// The Images page through the window: Browse, Default and Clear on the three pictures,
// the swatches with the colour dialog, the quality list, the previews and the frame over
// the Ex Libris preview. The pictures are made by the test with libjpeg; the open-file
// and colour dialogs are answered by the test.
#include "app/PageTest.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

#include "app/WizardWindow.h"
#include "frontmatter/CoverImages.h"
#include "frontmatter/Pictures.h"
#include "platform/ColorDialog.h"
#include "platform/FileSystem.h"
#include "widgets/ShellDialogs.h"

using namespace quillory;
using quillory::testing::PageTest;
using quillory::testing::ScriptedColorChooser;

namespace {

constexpr RgbColor kRed{200, 20, 20};
constexpr RgbColor kOffWhite{255, 255, 250};

bool Near(RgbColor a, RgbColor b, int tolerance = 10) {
    return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
           std::abs(a.Blue - b.Blue) <= tolerance;
}

QByteArray Describe(RgbColor c) {
    return QByteArray::number(c.Red) + "," + QByteArray::number(c.Green) + "," + QByteArray::number(c.Blue);
}

#define QVERIFY_COLOUR(actual, expected)                                                                \
    QVERIFY2(Near((actual), (expected)), Describe(actual) + " is not near " + Describe(expected))

RgbColor PixelOf(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return RgbColor{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue())};
}

}  // namespace

class ImagesPageTest : public PageTest {
    Q_OBJECT

    std::unique_ptr<ScriptedColorChooser> colours_;

    std::string Pictures() const { return Folder() + "pictures/"; }
    std::string Source() const { return Folder() + "source/"; }
    std::string WorkPicture(const PictureFile& p) const { return WorkFolder() + p.FileName; }
    const Globals& G() const { return form_->GlobalState(); }

    // A JPEG picture of one colour, made with libjpeg.
    std::string MakePicture(const std::string& name, int width, int height, RgbColor colour, int quality = 90) {
        const std::string path = Pictures() + name;
        WriteFileBytes(path, EncodeJpeg(Bitmap24(width, height, colour), quality));
        return path;
    }

    // The window, started with the source folder of the test, on the Images page.
    void OpenImagesPage() {
        WriteFileBytes(SettingsPath(), "PersonalizeEbook=True\r\nSourcePath=" + Source() + "\r\n");
        StartUsableWindow();
        form_->ShowPage("images");
    }

    void Click(const char* button) { W<QPushButton>(button)->click(); }

    // A mouse button released over a swatch.
    void ReleaseOver(const char* swatch, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* w = W<QFrame>(swatch);
        QTest::mousePress(w, button);
        QTest::mouseRelease(w, button);
    }

    // The Ex Libris sheet as it is drawn: the frame over the preview included.
    RgbColor ExLibrisPreviewPixel(int x, int y) {
        W<QTabWidget>("PageControl3")->setCurrentWidget(W<QWidget>("tsiExLibris"));
        const QImage sheet = W<QWidget>("tsiExLibris")->grab().toImage();
        const QWidget* preview = W<QLabel>("imgExLibrisImage");
        return PixelOf(sheet, preview->x() + x, preview->y() + y);
    }

private slots:
    void init() {
        SetUpFolders();
        QVERIFY(CreateFolder(Pictures()));
        QVERIFY(CreateFolder(Source()));
        colours_ = std::make_unique<ScriptedColorChooser>();
    }

    void cleanup() {
        TearDownWindow();
        colours_.reset();
    }

    // Does the label show a cover of that size made on that colour (its corner)?
    bool ShowsTitleCover(const char* label, int width, int height, QColor colour) {
        const QImage image = W<QLabel>(label)->pixmap().toImage();
        if (image.width() != width || image.height() != height) return false;
        const QColor corner = image.pixelColor(3, 3);
        return std::abs(corner.red() - colour.red()) <= 4 && std::abs(corner.green() - colour.green()) <= 4 &&
               std::abs(corner.blue() - colour.blue()) <= 4;
    }

    void entryShowsTheDesktopSheetAndThePlaceholders() {
        OpenImagesPage();
        QCOMPARE(W<QLabel>("lblPageTitle")->text(), QString("Images"));
        QCOMPARE(W<QTabWidget>("PageControl3")->currentWidget(), W<QWidget>("tsiDesktop"));
        // The tabs have the focus, not Browse: Enter goes on.
        QTabWidget* tabs = W<QTabWidget>("PageControl3");
        QVERIFY(tabs->tabBar()->hasFocus());
        QVERIFY(W<QPushButton>("btnBack")->isEnabled() && W<QPushButton>("btnNext")->isEnabled() &&
                W<QPushButton>("btnCancel")->isEnabled());
        // No cover chosen: the previews show the covers made with the title and the author.
        QVERIFY(ShowsTitleCover("imgCoverImageDesktop", 510, 680, Qt::white));
        QVERIFY(ShowsTitleCover("imgCoverImagePocketPC", 480, 240, Qt::white));
        QCOMPARE(W<QLabel>("imgExLibrisImage")->pixmap().toImage(), W<QLabel>("ImageWelcome")->pixmap().toImage());
        QCOMPARE(W<QComboBox>("cbOptimizeImage")->currentText(), QString("highest quality"));
        QCOMPARE(W<QFrame>("shpCoverImageDesktopBgcolor")->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void entryTakesPicturesBackFromTheSourceFolder() {
        // A book folder used again as source folder gives its pictures back.
        const std::string saved = MakePicture("saved.jpg", 480, 240, kRed);
        QVERIFY(CopyFileReplacing(saved, Source() + kPocketPCCoverPicture.FileName));
        OpenImagesPage();
        QCOMPARE(ReadFileBytes(WorkPicture(kPocketPCCoverPicture)), ReadFileBytes(saved));
        QCOMPARE(W<QLabel>("imgCoverImagePocketPC")->pixmap().size(), QSize(480, 240));
        QVERIFY(!FileExists(WorkPicture(kDesktopCoverPicture)));
        QVERIFY(!FileExists(WorkPicture(kExLibrisPicture)));
    }

    void browseMakesEachPictureAtItsSize_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("preview");
        QTest::addRow("desktop") << int(PictureKind::DesktopCover) << "hbImagesDesktopBrowse" << "imgCoverImageDesktop";
        QTest::addRow("pocketpc") << int(PictureKind::PocketPCCover) << "hbImagesPocketPCBrowse" << "imgCoverImagePocketPC";
        QTest::addRow("exlibris") << int(PictureKind::ExLibris) << "hbImagesExLibrisBrowse" << "imgExLibrisImage";
    }
    void browseMakesEachPictureAtItsSize() {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(QString, preview);
        const PictureFile& file = PictureFileOf(PictureKind(kind));
        OpenImagesPage();
        // A wide picture: bands above and below, in the swatch's white or, for the Ex
        // Libris picture, the off-white of Browse.
        const std::string chosen = MakePicture("wide picture.jpg", file.Width * 4, file.Height, kRed);
        chooser_->Choose({chosen});
        Click(button.toLatin1());

        const OpenFileRequest& asked = chooser_->asked.back();
        QVERIFY(!asked.multiSelect);
        QCOMPARE(asked.initialDir, Source());
        QCOMPARE(asked.nameFilters.size(), size_t(1));
        QVERIFY(asked.nameFilters[0].find("*.jpg *.jpeg") != std::string::npos);
        QVERIFY(boxes_->shown.empty());
        QCOMPARE(G().ImageFolder, Pictures());
        QCOMPARE(PictureSource(const_cast<Globals&>(G()), PictureKind(kind)), chosen);

        const Bitmap24 made = LoadJpegFile(WorkPicture(file));
        QCOMPARE(made.Width(), file.Width);
        QCOMPARE(made.Height(), file.Height);
        const RgbColor band = PictureKind(kind) == PictureKind::ExLibris ? kOffWhite : kWhite;
        QVERIFY_COLOUR(made.Pixel(file.Width / 2, 2), band);
        QVERIFY_COLOUR(made.Pixel(file.Width / 2, file.Height / 2), kRed);
        // The preview shows the picture file just made.
        QCOMPARE(W<QLabel>(preview.toLatin1())->pixmap().size(), QSize(file.Width, file.Height));

        // The next dialog starts in the folder of this picture.
        chooser_->CancelNext();
        Click(button.toLatin1());
        QCOMPARE(chooser_->asked.back().initialDir, Pictures());
    }

    // Browse offers PNG and the other kinds Qt reads; each becomes a JPEG cover of the
    // edition's size like a JPEG picture, its transparent parts on the swatch's colour.
    void picturesOfOtherKindsBecomeJpegCovers_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("halfClear");
        QTest::addRow("PNG, half transparent") << "PNG" << true;
        QTest::addRow("BMP") << "BMP" << false;
    }
    void picturesOfOtherKindsBecomeJpegCovers() {
        QFETCH(QString, format);
        QFETCH(bool, halfClear);
        OpenImagesPage();
        colours_->answers.push_back(QColor(Qt::black));
        ReleaseOver("shpCoverImageDesktopBgcolor");
        // 400 x 200 into 510 x 680: the picture is 510 x 255 at row 212; its right half
        // is transparent when halfClear.
        QImage picture(400, 200, QImage::Format_ARGB32);
        picture.fill(QColor(kRed.Red, kRed.Green, kRed.Blue));
        if (halfClear)
            for (int y = 0; y < 200; ++y)
                for (int x = 200; x < 400; ++x) picture.setPixelColor(x, y, QColor(0, 0, 0, 0));
        const std::string chosen = Pictures() + "cover." + format.toLower().toStdString();
        QVERIFY(picture.save(QString::fromStdString(chosen), format.toLatin1()));
        chooser_->Choose({chosen});
        Click("hbImagesDesktopBrowse");

        const std::string& filter = chooser_->asked.back().nameFilters[0];
        QVERIFY2(filter.find("*.png") != std::string::npos && filter.find("*.bmp") != std::string::npos, filter.c_str());
        QVERIFY(boxes_->shown.empty());
        const std::string made = ReadFileBytes(WorkPicture(kDesktopCoverPicture));
        QVERIFY(made.rfind("\xFF\xD8\xFF", 0) == 0);  // a JPEG picture
        const Bitmap24 cover = LoadJpegFile(WorkPicture(kDesktopCoverPicture));
        QCOMPARE(cover.Width(), 510);
        QCOMPARE(cover.Height(), 680);
        QVERIFY_COLOUR(cover.Pixel(255, 100), kBlack);
        QVERIFY_COLOUR(cover.Pixel(100, 340), kRed);
        QVERIFY_COLOUR(cover.Pixel(400, 340), halfClear ? kBlack : kRed);
        QCOMPARE(W<QLabel>("imgCoverImageDesktop")->pixmap().size(), QSize(510, 680));
        QVERIFY_COLOUR(PixelOf(W<QLabel>("imgCoverImageDesktop")->pixmap().toImage(), 100, 340), kRed);
    }

    void aPictureOfTheRightSizeIsCopiedByteForByte() {
        OpenImagesPage();
        W<QComboBox>("cbOptimizeImage")->setCurrentText("smallest size");
        const std::string exact = MakePicture("exact.jpg", 510, 680, kRed, 97);
        chooser_->Choose({exact});
        Click("hbImagesDesktopBrowse");
        QCOMPARE(ReadFileBytes(WorkPicture(kDesktopCoverPicture)), ReadFileBytes(exact));
    }

    void cancelledBrowseChangesNothing() {
        OpenImagesPage();
        const std::string first = MakePicture("first.jpg", 100, 100, kRed);
        chooser_->Choose({first});
        Click("hbImagesDesktopBrowse");
        const std::string made = ReadFileBytes(WorkPicture(kDesktopCoverPicture));
        const qint64 shown = W<QLabel>("imgCoverImageDesktop")->pixmap().cacheKey();
        chooser_->CancelNext();
        Click("hbImagesDesktopBrowse");
        QCOMPARE(ReadFileBytes(WorkPicture(kDesktopCoverPicture)), made);
        QCOMPARE(G().DesktopCoverSource, first);
        QCOMPARE(W<QLabel>("imgCoverImageDesktop")->pixmap().cacheKey(), shown);
    }

    void aFileThatIsNoJpegIsReportedAndLeavesNoPicture() {
        OpenImagesPage();
        WriteFileBytes(Pictures() + "fake.jpg", "GIF89a this is no JPEG");
        chooser_->Choose({Pictures() + "fake.jpg"});
        Click("hbImagesPocketPCBrowse");
        QCOMPARE(boxes_->shown.size(), size_t(1));
        QCOMPARE(boxes_->shown[0].kind, MessageKind::Error);
        QVERIFY(boxes_->shown[0].text.find("fake.jpg") != std::string::npos);
        QVERIFY(!FileExists(WorkPicture(kPocketPCCoverPicture)));
        QVERIFY(G().PocketPCCoverSource.empty());
        QVERIFY(ShowsTitleCover("imgCoverImagePocketPC", 480, 240, Qt::white));
        // A later quality change has nothing to make again.
        W<QComboBox>("cbOptimizeImage")->setCurrentText("smallest size");
        QVERIFY(!FileExists(WorkPicture(kPocketPCCoverPicture)));
        QCOMPARE(boxes_->shown.size(), size_t(1));
    }

    void swatchColourRemakesTheCoverButNotThePreview() {
        OpenImagesPage();
        chooser_->Choose({MakePicture("wide.jpg", 1000, 500, kRed)});
        Click("hbImagesDesktopBrowse");
        const qint64 shown = W<QLabel>("imgCoverImageDesktop")->pixmap().cacheKey();

        // Black confirmed: the swatch turns black and the cover is made with black bands
        // (1000 x 500 into 510 x 680: the picture is 510 x 255 at row 212).
        colours_->answers.push_back(QColor(Qt::black));
        ReleaseOver("shpCoverImageDesktopBgcolor");
        QCOMPARE(W<QFrame>("shpCoverImageDesktopBgcolor")->palette().color(QPalette::Window), QColor(Qt::black));
        Bitmap24 made = LoadJpegFile(WorkPicture(kDesktopCoverPicture));
        QVERIFY_COLOUR(made.Pixel(255, 100), kBlack);
        QVERIFY_COLOUR(made.Pixel(255, 340), kRed);
        QVERIFY_COLOUR(made.Pixel(255, 600), kBlack);
        QCOMPARE(W<QLabel>("imgCoverImageDesktop")->pixmap().cacheKey(), shown);

        // Each opening starts at the colour of the swatch it was opened from, and any
        // mouse button opens it. Cancelled: the Pocket PC swatch stays white.
        ReleaseOver("shpCoverImagePocketPCBgcolor", Qt::RightButton);
        QCOMPARE(colours_->initials.size(), size_t(2));
        QCOMPARE(colours_->initials[0], QColor(Qt::white));
        QCOMPARE(colours_->initials[1], QColor(Qt::white));
        QCOMPARE(W<QFrame>("shpCoverImagePocketPCBgcolor")->palette().color(QPalette::Window), QColor(Qt::white));

        // A cancelled dialog still makes the chosen cover again, with the colour it has.
        QVERIFY(DeleteFileAt(WorkPicture(kDesktopCoverPicture)));
        ReleaseOver("shpCoverImageDesktopBgcolor");
        made = LoadJpegFile(WorkPicture(kDesktopCoverPicture));
        QVERIFY_COLOUR(made.Pixel(255, 100), kBlack);
        QVERIFY(boxes_->shown.empty());
    }

    void defaultRemovesTheCoverForGood() {
        OpenImagesPage();
        chooser_->Choose({MakePicture("cover.jpg", 300, 300, kRed)});
        Click("hbImagesDesktopBrowse");
        QVERIFY(FileExists(WorkPicture(kDesktopCoverPicture)));
        Click("hbImagesDesktopDefault");
        QVERIFY(!FileExists(WorkPicture(kDesktopCoverPicture)));
        QVERIFY(G().DesktopCoverSource.empty());
        QVERIFY(ShowsTitleCover("imgCoverImageDesktop", 510, 680, Qt::white));
        // Neither a colour nor a quality change brings it back; the preview of the cover
        // made with the title takes the colour.
        colours_->answers.push_back(QColor(Qt::green));
        ReleaseOver("shpCoverImageDesktopBgcolor");
        QVERIFY(ShowsTitleCover("imgCoverImageDesktop", 510, 680, Qt::green));
        W<QComboBox>("cbOptimizeImage")->setCurrentText("smallest size");
        QVERIFY(!FileExists(WorkPicture(kDesktopCoverPicture)));
    }

    void qualityChangeRemakesEveryChosenPicture() {
        OpenImagesPage();
        const std::string desktop = MakePicture("d.jpg", 1000, 500, kRed);
        const std::string pocket = MakePicture("p.jpg", 300, 300, kRed);
        const std::string exLibris = MakePicture("e.jpg", 640, 480, kRed);
        for (const auto& [file, button] : {std::pair{desktop, "hbImagesDesktopBrowse"},
                                           std::pair{pocket, "hbImagesPocketPCBrowse"},
                                           std::pair{exLibris, "hbImagesExLibrisBrowse"}}) {
            chooser_->Choose({file});
            Click(button);
        }
        colours_->answers.push_back(QColor(0, 0, 255));
        ReleaseOver("shpCoverImagePocketPCBgcolor");

        W<QComboBox>("cbOptimizeImage")->setCurrentText("smallest size");
        QCOMPARE(G().JpegQuality, 60);
        // Each picture is what the picture rules make at quality 60: the covers on their
        // swatches' colours, the Ex Libris picture on white instead of off-white.
        QCOMPARE(ReadFileBytes(WorkPicture(kDesktopCoverPicture)),
                 EncodeJpeg(LoadJpegFileFitted(desktop, 510, 680, kWhite), 60));
        QCOMPARE(ReadFileBytes(WorkPicture(kPocketPCCoverPicture)),
                 EncodeJpeg(LoadJpegFileFitted(pocket, 480, 240, RgbColor{0, 0, 255}), 60));
        QCOMPARE(ReadFileBytes(WorkPicture(kExLibrisPicture)),
                 EncodeJpeg(LoadJpegFileFitted(exLibris, 157, 306, kWhite), 60));

        W<QComboBox>("cbOptimizeImage")->setCurrentText("highest quality");
        QCOMPARE(G().JpegQuality, 76);
        QCOMPARE(ReadFileBytes(WorkPicture(kDesktopCoverPicture)),
                 EncodeJpeg(LoadJpegFileFitted(desktop, 510, 680, kWhite), 76));
    }

    void clearCoversTheExLibrisPreviewUntilDefault() {
        OpenImagesPage();
        const QWidget* frame = W<QFrame>("shpExLibrisImage");
        // The welcome picture shows through the clear frame (its top is blue).
        const RgbColor welcomeTop = ExLibrisPreviewPixel(6, 8);
        QVERIFY(!Near(welcomeTop, kWhite, 40));

        chooser_->Choose({MakePicture("plate.jpg", 157, 306, kRed)});
        Click("hbImagesExLibrisBrowse");
        QVERIFY_COLOUR(ExLibrisPreviewPixel(30, 58), kRed);

        Click("hbImagesExLibrisClear");
        QVERIFY(!G().ExLibrisImageShown);
        QVERIFY(G().ExLibrisImageSource.empty());
        QVERIFY(!FileExists(WorkPicture(kExLibrisPicture)));
        QVERIFY(W<QLabel>("imgExLibrisImage")->pixmap().isNull());
        QVERIFY(frame->autoFillBackground());

        // Leaving the page and coming back: the preview is rebuilt (the welcome picture),
        // but the frame keeps its white box over it.
        W<QPushButton>("btnNext")->click();
        W<QPushButton>("btnBack")->click();
        QCOMPARE(form_->CurrentPageName(), std::string("images"));
        QCOMPARE(W<QLabel>("imgExLibrisImage")->pixmap().toImage(), W<QLabel>("ImageWelcome")->pixmap().toImage());
        QVERIFY_COLOUR(ExLibrisPreviewPixel(6, 8), kWhite);
        QVERIFY_COLOUR(ExLibrisPreviewPixel(30, 58), kWhite);

        Click("hbImagesExLibrisDefault");
        QVERIFY(G().ExLibrisImageShown);
        QVERIFY_COLOUR(ExLibrisPreviewPixel(6, 8), welcomeTop);
    }

    void browseShowsAClearedExLibrisPictureAgain() {
        OpenImagesPage();
        Click("hbImagesExLibrisClear");
        chooser_->Choose({MakePicture("plate.jpg", 157, 306, kRed)});
        Click("hbImagesExLibrisBrowse");
        QVERIFY(G().ExLibrisImageShown);
        QVERIFY_COLOUR(ExLibrisPreviewPixel(30, 58), kRed);
    }

    void defaultKeepsTheExLibrisFileForTheAssembly() {
        // Default shows the welcome picture again; a picture file already made stays in
        // the work folder (the assembly replaces it with the picture shown).
        OpenImagesPage();
        const std::string plate = MakePicture("plate.jpg", 157, 306, kRed);
        chooser_->Choose({plate});
        Click("hbImagesExLibrisBrowse");
        Click("hbImagesExLibrisDefault");
        QVERIFY(FileExists(WorkPicture(kExLibrisPicture)));
        QVERIFY(G().ExLibrisImageSource.empty());
        QCOMPARE(W<QLabel>("imgExLibrisImage")->pixmap().toImage(), W<QLabel>("ImageWelcome")->pixmap().toImage());
        QVERIFY(!Near(ExLibrisPreviewPixel(30, 58), kRed, 60));
    }
};

QTEST_MAIN(ImagesPageTest)
#include "ImagesPageTest.moc"
