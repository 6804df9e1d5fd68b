// A picture of every control in its states over the page background, kept in the build's
// test-output folder for a person to look at.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

#include "controls/background.h"
#include "controls/coloredctrls.h"
#include "controls/hyperlink.h"
#include "controls/iconbutton.h"
#include "controls/maskedit.h"
#include "controls/skinbutton.h"
#include "controls/transparentctrls.h"
#include "controls_fixture.h"
#include "list_fixture.h"
#include "support/scripted_prompter.h"

namespace {

// A page: the window picture with the panel blended over its lower part.
class GalleryPage : public QWidget {
protected:
    // The panel covers x 10 to 409 and y 170 to 489, so the transparent list at (20, 172), 380 by
    // 300, lies wholly on it and shows the blended picture through.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, ComposePageBackground(size(), {0, 0}, QRect(10, 170, 400, 320)));
    }
};

QImage BadgeIcon() {
    QImage icon(24, 24, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. The transparent fill gives the corners around the
    // circle an alpha of zero.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 110, 200));
    painter.setPen(QPen(QColor(10, 40, 90), 1.5));
    painter.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(9, 5, 6, 6));
    painter.drawRoundedRect(QRectF(6.5, 12, 11, 7), 2, 2);
    return icon;
}

// Writes one strip of four faces, each in a cell 110 pixels wide, in the order normal, focus,
// pressed, disabled. The pixels outside the rounded faces stay magenta, the colour the test passes
// to LoadBitmapsFromFile. PNG is lossless, so that colour survives the file exactly.
std::string WriteSkin(const QTemporaryDir& dir) {
    const QColor faces[4] = {{214, 224, 240}, {244, 248, 255}, {176, 190, 216}, {190, 190, 190}};
    QImage skin(4 * 110, 32, QImage::Format_RGB32);
    skin.fill(QColor(255, 0, 255));
    // Antialiasing stays off: smoothed edges would mix the face with magenta and give pixels that
    // match neither colour.
    QPainter painter(&skin);
    for (int i = 0; i < 4; ++i) {
        QPainterPath path;
        // Each face keeps a margin inside its cell. For i = 2 the cell starts at 220 and the
        // outline runs from 221 to 328, so neighbouring faces never touch.
        path.addRoundedRect(QRectF(i * 110 + 1, 1, 107, 29), 8, 8);
        painter.fillPath(path, faces[i]);
        painter.setPen(QColor(60, 70, 100));
        painter.drawPath(path);
    }
    // Ends the drawing before the image is saved.
    painter.end();
    const QString path = dir.filePath("skin.png");
    skin.save(path);
    return path.toStdString();
}

// The page owns the label through the parent pointer, so callers may ignore the result.
CTranparentStatic* Caption(QWidget* page, const QString& text, int x, int y) {
    auto* label = new CTranparentStatic(text, page);
    label->setGeometry(x, y, 380, 18);
    return label;
}

TEST(GalleryTest, Screenshot) {
    QTemporaryDir dir;
    // Declared before the page, so it is destroyed after the page and the buttons that were given
    // it.
    testsupport::CScriptedPrompter prompter;
    GalleryPage page;
    page.resize(820, 500);

    Caption(&page, "Icon buttons: normal, hovered, pressed, checked, disabled", 20, 8);
    std::vector<CIconButton*> icons;
    // Steps of 120 for buttons 110 wide leave gaps of 10.
    for (int i = 0; i < 5; ++i) {
        auto* button = new CIconButton;
        ASSERT_TRUE(button->Create(BadgeIcon(), QRect(20 + i * 120, 30, 110, 38), &page, 100 + i));
        button->setText("Badges");
        button->m_flat = true;
        icons.push_back(button);
    }
    // Checked and disabled are lasting states and can be set now. Hover and press need the mouse
    // and come after the page is shown.
    icons[3]->SetCheck(true);
    icons[4]->setEnabled(false);

    Caption(&page, "Skinned buttons: normal, focus, pressed, disabled look", 20, 82);
    std::vector<CKbcButton*> skins;
    const std::string skin = WriteSkin(dir);
    for (int i = 0; i < 4; ++i) {
        auto* button = new CKbcButton(prompter, &page);
        button->move(20 + i * 130, 104);
        ASSERT_TRUE(button->LoadBitmapsFromFile(skin, MakeColorRef(255, 0, 255)));
        button->SetString("Login");
        skins.push_back(button);
    }
    skins[3]->SetDisabledLook();

    Caption(&page, "Transparent list with check boxes and a selected row", 20, 150);
    ctest::RowsModel model;
    model.states = {1, 0, 1, 1, 0, 0, 1, 0};
    auto* list = new CTransparentListCtrl(&page);
    list->setGeometry(20, 172, 380, 300);
    list->SetTransparent(true);
    list->SetCheckBoxes(true);
    list->SetRowHeight(22);
    list->setModel(&model);
    // The rows must exist before selectRow(2) below can select one.
    model.SetItemCount(10);
    list->setColumnWidth(0, 220);
    list->setColumnWidth(1, 140);
    list->selectRow(2);

    const int x = 430;
    Caption(&page, "Masked edit (MAC address)", x, 150);
    auto* mask = new CMaskEditCtrl(&page);
    mask->setGeometry(x, 172, 200, 24);
    mask->SetMask("HH:HH:HH:HH:HH:HH", true);
    // Four of the six pairs, so the picture shows a mask that is only partly filled.
    mask->SetMaskedText("00:a0:f4:3c");
    auto* link = new QLabel("www.example.org", &page);
    link->setGeometry(x, 206, 200, 20);
    MakeStaticHyperlink(link);
    // A second link, so that one can be pictured hovered beside one at rest.
    auto* underlined = new QLabel("Hovered link", &page);
    underlined->setGeometry(x + 210, 206, 150, 20);
    MakeStaticHyperlink(underlined);
    Caption(&page, "Amber static text", x, 232);
    auto* check = new CTransparentCheckbox("Check box", &page);
    check->setGeometry(x, 254, 150, 22);
    check->setChecked(true);
    auto* radio = new CTransparentRadioButton("Radio button", &page);
    radio->setGeometry(x + 160, 254, 150, 22);
    radio->setChecked(true);
    auto* group = new CTGroupBox("Group box", &page);
    group->setGeometry(x, 286, 170, 70);
    auto* centred = new CTGroupBox("Centred, flat", &page);
    centred->setGeometry(x + 190, 286, 180, 70);
    centred->setAlignment(Qt::AlignHCenter);
    centred->setFlat(true);
    auto* disabled = new CTGroupBox("Disabled", &page);
    disabled->setGeometry(x, 366, 170, 50);
    disabled->setEnabled(false);
    auto* right = new CTGroupBox("Right", &page);
    right->setGeometry(x + 190, 366, 180, 50);
    right->setAlignment(Qt::AlignRight);
    Caption(&page, "Coloured combo", x, 424);
    auto* combo = new CColoredCombo(&page);
    combo->setGeometry(x, 446, 200, 24);
    combo->addItems({"Administrator", "User"});
    combo->SetBkColor(MakeColorRef(255, 250, 220));
    combo->SetTextColor(MakeColorRef(120, 30, 0));

    // Focus and mouse events need a shown, active window, so all the steps below come after this.
    ctest::ShowActive(&page);
    skins[1]->setFocus();
    QTest::mouseMove(icons[1], icons[1]->rect().center());
    // The base picture: the second icon button is hovered and the second skinned button has the
    // focus. Later mouse moves no longer change it.
    QImage shot = page.grab().toImage();
    QTest::mouseMove(underlined, QPoint(10, 10));
    QPainter painter(&shot);
    // One control at a time can be hovered or pressed: their pictures go over the page's.
    painter.drawImage(underlined->pos(), page.grab(underlined->geometry()).toImage());
    // Hover comes before the press, as with a real mouse.
    QTest::mouseMove(icons[2], icons[2]->rect().center());
    QTest::mousePress(icons[2], Qt::LeftButton, {}, icons[2]->rect().center());
    painter.drawImage(icons[2]->pos(), icons[2]->grab().toImage());
    // Releasing outside the button ends the press without a click on it, and leaves no button held
    // for the next step.
    QTest::mouseRelease(icons[2], Qt::LeftButton, {}, QPoint(-50, -50));
    QTest::mousePress(skins[2], Qt::LeftButton, {}, QPoint(50, 15));
    // Grabbed from the page, not from the button, so the page background behind the rounded
    // corners is in the picture. The grab happens while the button is still held down.
    painter.drawImage(skins[2]->pos(), page.grab(skins[2]->geometry()).toImage());
    QTest::mouseRelease(skins[2], Qt::LeftButton, {}, QPoint(-50, -50));
    // The painter must let go of the image before it is saved.
    painter.end();

    ctest::Screenshot(shot, "controls-gallery");
}

}  // namespace
