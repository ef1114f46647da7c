// SPDX-License-Identifier: MIT
#include "AboutDialog.h"

#include "AppSettings.h"
#include "WindowFont.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace {

// Builds a dialog of labels at fixed pixel positions, with a picture, two links and an OK button.
// The constructor makes every child, then adds the version to the name label and finally fits the
// labels to their texts. The links are plain labels: the dialog filters their events and opens a
// link's text in the desktop's browser when the mouse is released on it. The OK button closes the
// dialog.
QLabel* AddLabel(QWidget* Parent, const char* Name, const QString& Text, QRect Place, const QFont& Font)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Place);
    label->setFont(Font);
    return label;
}

// The text colour of a label: its foreground role follows the dialog's button-face
// background (button text), so that role is the one set.
void Colour(QLabel* Label, const QColor& Colour)
{
    // A copy of the label's palette, so the new colour takes effect only once it is set back.
    QPalette palette = Label->palette();
    palette.setColor(Label->foregroundRole(), Colour);
    Label->setPalette(palette);
}

QFont BoldFont(const QString& Family, int PixelSize)
{
    QFont font(Family);
    font.setPixelSize(PixelSize);
    font.setBold(true);
    return font;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* Parent)
    : TFixedDialog(Parent, "frmAbout", tr("关于 Pelorin"), QSize(506, 290), 12)
{
    const QFont form = SongTiFont(12);
    const QFont bold13 = SongTiFont(13, true);
    const QColor green(0, 128, 0);

    Image1 = AddLabel(this, "Image1", QString(), QRect(8, 8, 57, 57), form);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/about-sheet.png")));
    // Scales the picture to the label's 57 by 57 pixels, whatever its own size.
    Image1->setScaledContents(true);

    lblSoftName = AddLabel(this, "lblSoftName", QStringLiteral("Pelorin "), QRect(260, 27, 156, 23),
                           BoldFont(QStringLiteral("Georgia"), 19));
    Colour(lblSoftName, green);
    AddLabel(this, "Label2", tr("软件用途："), QRect(24, 88, 70, 13), bold13);
    AddLabel(this, "Label3", tr("运行环境："), QRect(24, 120, 70, 13), bold13);
    AddLabel(this, "Label4", tr("程序主页："), QRect(24, 144, 70, 13), bold13);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(200, 240, 105, 25);
    // Lets Enter press the button from anywhere in the dialog.
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmAbout::BitBtn1Click);

    QFont yaHei = BoldFont(QStringLiteral("微软雅黑"), 24);
    // The families are tried in this order, so a system without the first still gets a bold
    // sans-serif Chinese font if it has one of the others.
    yaHei.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                       QStringLiteral("WenQuanYi Micro Hei")});
    QLabel* label5 = AddLabel(this, "Label5", QStringLiteral("Varnesk"), QRect(77, 20, 168, 31), yaHei);
    Colour(label5, green);
    QLabel* label1 = AddLabel(this, "Label1",
                              tr("以快速、方便、直观的方式查看网站日志文件。\n"
                                 "第一版仅支持 IIS，以后的版本将增加对 apache 等的支持"),
                              QRect(112, 83, 312, 24), form);
    label1->setWordWrap(true);
    AddLabel(this, "Label6", tr("所有 windows 操作系统"), QRect(112, 120, 126, 12), form);

    QFont link = SongTiFont(14);
    link.setUnderline(true);
    lblHomepage = AddLabel(this, "lblHomepage", AppSettings::HomePageUrl(), QRect(112, 142, 259, 14), link);
    AddLabel(this, "Label7", tr("友情推荐："), QRect(24, 170, 70, 13), bold13);
    lblRuxa = AddLabel(this, "lblRuxa", AppSettings::RecommendedSiteUrl(), QRect(112, 186, 161, 14), link);
    AddLabel(this, "Label9", tr(AppSettings::RecommendationText), QRect(112, 170, 276, 12), form);
    // A QLabel has no clicked signal, so the dialog watches the events of both labels itself. A
    // further link needs an entry here and a branch in eventFilter.
    for (QLabel* label : {lblHomepage, lblRuxa}) {
        Colour(label, QColor(0, 0, 255));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }

    BitBtn1->setFocus();
    // Must come before the labels are grown, because it lengthens the name label's text; the other
    // way round the version could be cut off.
    FormCreate();
    for (QLabel* label : findChildren<QLabel*>())
        GrowToText(label);
}

// Appends to the text already shown, so it must run once only: a second call would add the version
// again.
void TfrmAbout::FormCreate() { lblSoftName->setText(lblSoftName->text() + QLatin1Char(' ') + AppSettings::Version()); }

// Each link opens the text its label shows, so the address shown is the address opened.
void TfrmAbout::lblHomepageClick() { QDesktopServices::openUrl(QUrl(lblHomepage->text())); }

void TfrmAbout::lblRuxaClick() { QDesktopServices::openUrl(QUrl(lblRuxa->text())); }

void TfrmAbout::BitBtn1Click() { accept(); }

bool TfrmAbout::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonRelease) {
        if (Watched == lblHomepage) {
            lblHomepageClick();
            // True ends the event here, so the label itself does not get the release.
            return true;
        }
        if (Watched == lblRuxa) {
            lblRuxaClick();
            return true;
        }
    }
    // Everything else, including other events of the two links, takes the base class's course.
    return TFixedDialog::eventFilter(Watched, Event);
}
