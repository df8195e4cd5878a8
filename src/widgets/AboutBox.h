#pragma once
#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TAboutBox;
}

namespace quillory {

// The About box: the wizard's name and version, a tag line, the credits and a button
// to the product's web page.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Fills the title and the text: tag line, blank line, credits, two blank lines and
    // the closing sentence; keeps the address for the Webpage button.
    void SetTexts(const std::string& title, const std::string& tagline, const std::string& credits,
                  const std::string& address);

private slots:
    void btnWebpageClick();
    void btnCloseClick();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reAboutMouseDown();
    void reAboutKeyDown();

    std::unique_ptr<Ui::TAboutBox> ui;
    std::string address_;
};

// The product texts the Finished page passes to the About box.
std::string ProductTitle();
extern const char* const ProductTagline;
extern const char* const CreditsText;
// The sentence that closes the About text.
extern const char* const AboutClosingSentence;

// Centres the About window over the owner, pulled back 20 pixels inside the primary
// screen where it would stick out.
void PlaceOverForm(const QWidget* owner, QWidget* about);
// The same arithmetic on plain numbers: answers the About window's left and top.
QPoint PlaceOverRect(const QRect& owner, const QSize& about, const QSize& screen);

// Shows the About box modally over owner.
void ShowAboutBox(QWidget* owner, const std::string& title, const std::string& tagline,
                  const std::string& credits, const std::string& address);

}  // namespace quillory
