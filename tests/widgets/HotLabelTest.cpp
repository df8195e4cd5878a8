// The hyperlink label: its defaults, its colours under the mouse, its click, and the
// keyboard that reaches and clicks it.
#include <QtTest>

#include <QLineEdit>

#include "widgets/HotLabel.h"

using namespace quillory;

class HotLabelTest : public QObject {
    Q_OBJECT

    QWidget* parent_ = nullptr;

    // Each label is a child of parent_, so deleting parent_ in cleanup frees it. The fixed 120x20
    // rectangle at (10,10) puts the local point (20,10) inside the label, (180,60) outside it, and
    // the parent's pixel (11,11) on the label's corner. Empty text keeps the label's default text.
    THotLabel* MakeLabel(const QString& text = QString()) {
        auto* label = new THotLabel(parent_);
        if (!text.isEmpty()) label->setText(text);
        label->setGeometry(10, 10, 120, 20);
        label->show();
        return label;
    }

private slots:
    // QtTest calls init before each test function and cleanup after it, so every test gets a
    // fresh, exposed parent with a known window colour.
    void init() {
        parent_ = new QWidget;
        parent_->resize(200, 100);
        QPalette p = parent_->palette();
        p.setColor(QPalette::Window, QColor(201, 223, 245));
        parent_->setPalette(p);
        parent_->setAutoFillBackground(true);
        parent_->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent_));
    }
    void cleanup() { delete parent_; }

    // FontColor starts at the link colour, and the underline appears both as the setting and in
    // the font itself.
    void defaults() {
        THotLabel* label = MakeLabel();
        QCOMPARE(label->text(), QString("Hot Label"));
        QCOMPARE(label->ColorLink(), QColor(0, 0, 255));
        QCOMPARE(label->ColorALink(), QColor(255, 0, 0));
        QVERIFY(label->UnderlineLink());
        QVERIFY(label->font().underline());
        QCOMPARE(label->font().family(), QString("Liberation Sans"));
        QCOMPARE(label->FontColor(), QColor(0, 0, 255));
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->Transparent());
    }

    // Each row gives a key, its modifiers, whether the press is an auto-repeat, and how many
    // clicked signals that single press must cause.
    void keysThatClick_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 1;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1;
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1;
        QTest::newRow("held Space repeats nothing") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << 0;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false << 0;
    }
    // The window is made active before setFocus, so the label really gains focus and its frame can
    // appear; QTRY waits in case the frame changes only after queued events. The key press is sent
    // straight to the label, so the spy count can be checked right away.
    void keysThatClick() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, clicks);
        THotLabel* label = MakeLabel("More info...");
        // Tab reaches it, and its focus frame shows while it has the focus.
        QVERIFY(label->focusPolicy() & Qt::TabFocus);
        parent_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(parent_));
        label->setFocus();
        QWidget* frame = label->findChild<QWidget*>("qt_focus_frame");
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        QSignalSpy spy(label, &THotLabel::clicked);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QCoreApplication::sendEvent(label, &press);
        QCOMPARE(spy.count(), clicks);
        label->clearFocus();
        QTRY_VERIFY(!frame->isVisible());
    }

    // QTRY_COMPARE waits for focus to arrive after activation; the final check shows that the
    // mouse click emitted clicked without moving focus to the label.
    void aClickLeavesTheFocusWhereItWas() {
        // Enter after clicking a link still goes to the window's default button.
        auto* edit = new QLineEdit(parent_);
        edit->show();
        THotLabel* label = MakeLabel("Read the book");
        parent_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(parent_));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        QSignalSpy clicks(label, &THotLabel::clicked);
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    }

    // The press alone shows the active colour and emits nothing; the release over the label emits
    // clicked and brings back the link colour.
    void pressAndReleaseClicksOnce() {
        THotLabel* label = MakeLabel("More info...");
        QSignalSpy clicks(label, &THotLabel::clicked);
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(label->FontColor(), QColor(255, 0, 0));
        QCOMPARE(clicks.count(), 0);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(label->FontColor(), QColor(0, 0, 255));
        QCOMPARE(clicks.count(), 1);
    }

    // (180,60) lies outside the label's local area of x 0 to 119 and y 0 to 19. The colour returns
    // to the link colour while the button is still held, and releasing there emits nothing.
    void dragOffAndReleaseDoesNotClick() {
        THotLabel* label = MakeLabel("More info...");
        QSignalSpy clicks(label, &THotLabel::clicked);
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(label->FontColor(), QColor(255, 0, 0));
        QTest::mouseMove(label, QPoint(180, 60));
        QCOMPARE(label->FontColor(), QColor(0, 0, 255));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(180, 60));
        QCOMPARE(clicks.count(), 0);
    }

    // A right or middle click turns the text red without a click; the first movement
    // afterwards, with no button held, turns it blue again.
    void otherButtonsTurnBlueAtTheNextMove_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    // The int from the data row is cast back to Qt::MouseButton; the move to (24,12) carries no
    // button.
    void otherButtonsTurnBlueAtTheNextMove() {
        QFETCH(int, button);
        THotLabel* label = MakeLabel("Brindlecoe.");
        QSignalSpy clicks(label, &THotLabel::clicked);
        QTest::mouseMove(label, QPoint(20, 10));  // the pointer arrives; it starts from here
        QTest::mouseClick(label, Qt::MouseButton(button), {}, QPoint(20, 10));
        QCOMPARE(label->FontColor(), QColor(255, 0, 0));
        QTest::mouseMove(label, QPoint(24, 12));
        QCOMPARE(label->FontColor(), QColor(0, 0, 255));
        QCOMPARE(clicks.count(), 0);
    }

    // New colours do not recolour the text at once: it stays at the old link colour until the
    // press shows the new active colour and the release shows the new link colour.
    void coloursChangedTakeEffectAtTheNextMouseEvent() {
        THotLabel* label = MakeLabel("Link");
        label->setColorLink(QColor(0, 128, 0));
        label->setColorALink(QColor(128, 0, 128));
        QCOMPARE(label->FontColor(), QColor(0, 0, 255));
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(label->FontColor(), QColor(128, 0, 128));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(label->FontColor(), QColor(0, 128, 0));
    }

    // setUnderlineLink changes only the font's underline flag, so bold set earlier survives both
    // switching it off and on again.
    void underlineOffKeepsBold() {
        THotLabel* label = MakeLabel("Bold link");
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        label->setUnderlineLink(false);
        QVERIFY(!label->UnderlineLink());
        QVERIFY(!label->font().underline());
        QVERIFY(label->font().bold());
        label->setUnderlineLink(true);
        QVERIFY(label->font().underline());
        QVERIFY(label->font().bold());
    }

    // The label's own window colour differs from the parent's. While the label is transparent, the
    // grabbed pixel just inside its corner shows the parent's colour; after setTransparent(false)
    // it shows the label's.
    void backgroundFollowsTransparency() {
        THotLabel* label = MakeLabel("x");
        QPalette p = label->palette();
        p.setColor(QPalette::Window, QColor(250, 250, 200));
        label->setPalette(p);
        // A corner pixel lies outside the text.
        QCOMPARE(parent_->grab().toImage().pixelColor(11, 11), QColor(201, 223, 245));
        label->setTransparent(false);
        QCOMPARE(parent_->grab().toImage().pixelColor(11, 11), QColor(250, 250, 200));
    }
};

// Creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(HotLabelTest)
#include "HotLabelTest.moc"
