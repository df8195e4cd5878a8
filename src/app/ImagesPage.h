#pragma once
#include <QPixmap>
#include <string>

#include "app/WizardPage.h"
#include "frontmatter/CoverImages.h"
#include "platform/ColorDialog.h"
#include "ui_ImagesPage.h"

namespace quillory {

// The Images page: the desktop and Pocket PC covers and the Ex Libris picture. The
// picture files are made by the picture rules (frontmatter/CoverImages.h); this page
// shows their previews, the swatches and the frame over the Ex Libris preview.
class ImagesPage : public WizardPage {
public:
    // defaultCover and welcome: the previews shown before the page is first entered.
    ImagesPage(const WizardContext& context, const QPixmap& defaultCover, const QPixmap& welcome, QWidget* parent);
    void Enter() override;

    // The colour a cover that was not chosen is made on: its swatch's.
    RgbColor CoverBackground(PictureKind cover) const;
    // The JPEG data of the Ex Libris picture the preview shows (empty when cleared).
    std::string ShownExLibrisJpeg() const;

private:
    void hbImagesDesktopBrowseClick();
    void hbImagesPocketPCBrowseClick();
    void hbImagesExLibrisBrowseClick();
    void hbImagesDesktopDefaultClick();
    void hbImagesPocketPCDefaultClick();
    void hbImagesExLibrisDefaultClick();
    void hbImagesExLibrisClearClick();
    void shpCoverImageDesktopBgcolorMouseUp();
    void shpCoverImagePocketPCBgcolorMouseUp();
    void cbOptimizeImageChange();
    // Browse for one of the three pictures: the open-file dialog, then the picture file.
    void BrowsePicture(PictureKind kind);
    // The swatch of a cover: the colour dialog, then the cover made again.
    void ChooseCoverColour(PictureKind cover);
    // Preview of a picture file of the work folder, or of the built-in picture when the
    // file is missing; the Ex Libris preview remembers the JPEG data it shows.
    void ShowPicturePreview(PictureKind kind);
    // The frame over the Ex Libris preview: clear while the picture is shown, a white
    // box while it is not.
    void ShowExLibrisFrame();

    ::Ui::ImagesPage ui;
    QPixmap welcome_;                  // the built-in Ex Libris picture
    TColorDialog coverColourDialog_;  // serves both swatches
    std::string exLibrisPreviewJpeg_;  // what imgExLibrisImage shows
};

}  // namespace quillory
