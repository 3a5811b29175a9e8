/*
 * Builds the About box and the power-protection warning window. The functions in `about` turn raw
 * camera register values into display texts. `ReadCamera` reads those values through the link into
 * the dialog's string members. `DoDataExchange` then copies the members into labels, found by
 * control id through the `kFields` table. `OnInitDialog` runs once, from the first `showEvent`: it
 * shows the program version and note, and reads the camera only when `m_pLink` is set.
 * `CWarningDialog` is hidden by OK and placed by `CenterAndShow`, centred on its owner and kept on
 * the owner's screen.
 */
#include "CAboutDlg.h"

#include "CCorvel_5App.h"

#include "camera/CameraLink.h"
#include "catalogues/ConfigurationTable.h"
#include "controls/DlgItem.h"
#include "controls/IconResource.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>

namespace about {

namespace {
// Formats up to four unsigned values into a 64-byte buffer, truncating longer output. Arguments
// the format does not consume are ignored, e.g. "%.2X.%.2X" with 0x1 and 0xA gives "01.0A".
QString Printf(const char* format, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return QString::fromLatin1(text);
}
}  // namespace

QString FirmwareBuildText(std::int64_t value)
{
    // Only the low 32 bits survive the cast. `%.4X` pads to at least four digits, but a wider
    // value prints in full: 0x12345 gives "12345".
    return Printf("%.4X", static_cast<unsigned>(value));
}

QString FirmwareRevisionText(std::int64_t value)
{
    const auto v = static_cast<unsigned>(value);
    // Example: 0x010203 gives "01.02.03"; bits above 23 are dropped.
    return Printf("%.2X.%.2X.%.2X", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QString FirmwareImageText(std::int64_t value)
{
    // Any value other than these three gives an empty string, so the field shows blank.
    switch (value) {
    case 10: return QStringLiteral("Application");
    case 15: return QStringLiteral("Factory");
    case 12: return QStringLiteral("Custom");
    default: return {};
    }
}

QString ColorVersionText(std::int64_t value)
{
    switch (value) {
    case 12: return QStringLiteral("Color");
    case 10: return QStringLiteral("TrueSense");
    // Every other value, negative ones included, reads as "Mono".
    default: return QStringLiteral("Mono");
    }
}

QString CustomIdText(std::int64_t value)
{
    const auto v = static_cast<unsigned>(value);
    // Example: 0x0A05 gives "0A.05".
    return Printf("%.2X.%.2X", (v >> 8) & 0xFF, v & 0xFF);
}

QString RgsVersionText(std::int64_t value)
{
    const auto v = static_cast<unsigned>(value);
    return Printf("%.1X.%.1X.%.1X.%.1X", (v >> 12) & 0xF, (v >> 8) & 0xF, (v >> 4) & 0xF, v & 0xF);
}

QString CameraFamilyText(int configIndex)
{
    // The unsigned cast turns a negative index such as -1 into a huge value, so this one
    // comparison rejects both ends of the range.
    if (static_cast<unsigned>(configIndex) >= static_cast<unsigned>(kConfigurationCount))
        return QStringLiteral("Unknown");
    const char* name = ConfigurationRowFor(configIndex).displayName;
    // A row with no display name gives an empty string, not "Unknown".
    return name ? QString::fromLatin1(name) : QString();
}

QString DateText(const std::string& date1, const std::string& date2)
{
    // The size check guards `substr(2, 2)`, which would throw for a string shorter than two
    // characters. A two-character `date1` such as "ab" gives "ab//" followed by `date2`.
    const std::string day = date1.substr(0, 2);
    const std::string month = date1.size() > 2 ? date1.substr(2, 2) : std::string();
    return QString::fromLatin1(day + "/" + month + "/" + date2);
}

}  // namespace about

namespace {

constexpr std::size_t kTextCapacity = 10;

/// A text parameter read with the box's 10-byte buffer; nothing when the read fails.
std::optional<std::string> ReadText(CCameraLink& link, const char* name)
{
    // The buffer starts zeroed, and `length` goes in as its capacity.
    char buffer[kTextCapacity] = {};
    std::size_t length = sizeof buffer;
    // Any nonzero return counts as a failed read.
    if (link.GetParamString(name, buffer, &length) != 0)
        return std::nullopt;
    // Forces a terminator in the last byte, so at most nine characters are kept even when the link
    // filled all ten bytes.
    buffer[kTextCapacity - 1] = 0;
    return std::string(buffer);
}

/// The field's text from the integer parameter, or empty when the read fails.
QString IntField(CCameraLink& link, const char* name, QString (*format)(std::int64_t))
{
    std::int64_t value = 0;
    // A failed read leaves the field empty instead of formatting the zero default.
    if (link.GetParamInt(name, &value) != 0)
        return {};
    return format(value);
}

/// The texts of `names` joined by `separator`; empty when any of them cannot be read.
QString TextField(CCameraLink& link, std::initializer_list<const char*> names, const char* separator = "")
{
    QString field;
    bool first = true;
    // Reads the parts in order and stops at the first failure, so a partly read text is never
    // shown.
    for (const char* name : names) {
        const std::optional<std::string> text = ReadText(link, name);
        if (!text)
            return {};
        // The separator goes only between parts: "A", "B", "C", "D" with "-" gives "A-B-C-D".
        if (!first)
            field += QString::fromLatin1(separator);
        field += QString::fromLatin1(*text);
        first = false;
    }
    return field;
}

// Pairs a control id with its caption and the member holding its text; the grid rows follow the
// table's order.
struct FieldSpec {
    int id;
    const char* label;
    // The pointer-to-member lets one loop read any of the dialog's string fields.
    QString CAboutDlg::*field;
};

const FieldSpec kFields[] = {
    {CAboutDlg::IDC_FW_VERSION, "Firmware Version:", &CAboutDlg::m_strFirmwareVersion},
    {CAboutDlg::IDC_ASSEMBLY_PART, "Assembly Part Number:", &CAboutDlg::m_strAssemblyPartNumber},
    {CAboutDlg::IDC_ASSEMBLY_SERIAL, "Asembly Serial Number:", &CAboutDlg::m_strAssemblySerialNumber},
    {CAboutDlg::IDC_CCD_SERIAL, "CCD Serial Number:", &CAboutDlg::m_strCcdSerialNumber},
    {CAboutDlg::IDC_DATE, "Date of Manufacturer:", &CAboutDlg::m_strDateOfManufacture},
    {CAboutDlg::IDC_CAMERA_TYPE, "Camera Type:", &CAboutDlg::m_strCameraType},
    {CAboutDlg::IDC_CUSTOM_VERSION, "Custom Version:", &CAboutDlg::m_strCustomVersion},
    {CAboutDlg::IDC_FW_IMAGE, "Firmware Image ID:", &CAboutDlg::m_strFirmwareImage},
    {CAboutDlg::IDC_COLOR_VERSION, "Color Version:", &CAboutDlg::m_strColorVersion},
    {CAboutDlg::IDC_RGS_VERSION, "RGS Version:", &CAboutDlg::m_strRgsVersion},
    {CAboutDlg::IDC_FW_BUILD, "Firmware Build:", &CAboutDlg::m_strFirmwareBuild},
    {CAboutDlg::IDC_CAMERA_FAMILY, "Camera Family ID:", &CAboutDlg::m_strCameraFamily},
};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Corvel"));
    // These ids are how `Field` and `wnd::GetDlgItem` find the widgets later.
    wnd::SetDlgCtrlID(this, IDD);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(wnd::LoadIconResource(wnd::IDI_MAIN).pixmap(32, 32));
    top->addWidget(icon);
    top->addWidget(new QLabel(QStringLiteral("Corvel"), this));
    auto* version = new QLabel(this);
    wnd::SetDlgCtrlID(version, IDC_VERSION);
    top->addWidget(version);
    top->addStretch();
    layout->addLayout(top);
    auto* grid = new QGridLayout;
    int row = 0;
    // One grid row per table entry: the caption in column 0, and in column 1 the value label
    // carrying the entry's id.
    for (const FieldSpec& spec : kFields) {
        grid->addWidget(new QLabel(QString::fromLatin1(spec.label), this), row, 0);
        auto* value = new QLabel(this);
        wnd::SetDlgCtrlID(value, spec.id);
        grid->addWidget(value, row++, 1);
    }
    layout->addLayout(grid);
    auto* note = new QLabel(this);
    wnd::SetDlgCtrlID(note, IDC_NOTE);
    note->setWordWrap(true);
    // Stays hidden until `OnInitDialog` gives it text.
    note->hide();
    layout->addWidget(note);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    wnd::SetDlgCtrlID(ok, 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

bool CAboutDlg::OnInitDialog()
{
    // Set first, so a later `showEvent` does not run this again, even when a caller ran it before
    // showing.
    m_bInitialized = true;
    m_strVersion = QString::fromStdWString(VersionText(ProgramFileVersion()));
    if (QLabel* note = Field(IDC_NOTE)) {
        note->setText(m_strNote);
        note->setVisible(!m_strNote.isEmpty());
    }
    // Shows the members as they are before the camera reads, then shows them again after
    // `ReadCamera` has replaced them.
    DoDataExchange();
    if (m_pLink) {
        ReadCamera();
        DoDataExchange();
    }
    return true;
}

void CAboutDlg::ReadCamera()
{
    // Only called with `m_pLink` set; the reads go through it in this order.
    CCameraLink& link = *m_pLink;
    // A field whose read fails stays empty: no value is made up for it.
    m_strFirmwareBuild = IntField(link, "FW_Build", about::FirmwareBuildText);
    m_strFirmwareVersion = IntField(link, "FW_Revision", about::FirmwareRevisionText);
    m_strFirmwareImage = IntField(link, "FW_Image", about::FirmwareImageText);
    m_strColorVersion = IntField(link, "CCD_Type", about::ColorVersionText);
    m_strCustomVersion = IntField(link, "Custom_ID", about::CustomIdText);

    m_strAssemblyPartNumber = TextField(link, {"MfgAPN1", "MfgAPN2", "MfgAPN3", "MfgAPN4"}, "-");
    m_strAssemblySerialNumber = TextField(link, {"MfgASN1", "MfgASN2"});
    m_strCcdSerialNumber = TextField(link, {"MfgCCD1", "MfgCCD2"});
    const std::optional<std::string> date1 = ReadText(link, "MfgDate1");
    const std::optional<std::string> date2 = ReadText(link, "MfgDate2");
    // Both date parts must be read, or the field stays empty.
    m_strDateOfManufacture = date1 && date2 ? about::DateText(*date1, *date2) : QString();
    m_strCameraType = TextField(link, {"MfgName1", "MfgName2", "MfgName3", "MfgName4"});
    // An erased (0xFF-filled) last part is not shown; an unreadable one empties the field, as
    // any other part does.
    const std::optional<std::string> last = ReadText(link, "MfgName5");
    // Only the first four bytes are compared, so a part shorter than four bytes is appended as
    // read.
    const bool erased = last && last->size() >= 4 && last->compare(0, 4, "\xFF\xFF\xFF\xFF") == 0;
    if (!last)
        m_strCameraType.clear();
    else if (!erased)
        m_strCameraType += QString::fromLatin1(*last);

    m_strRgsVersion = IntField(link, "RGSIdNumber", about::RgsVersionText);
    // Taken from the link's configuration index rather than a register, so it has text even when
    // every read failed.
    m_strCameraFamily = about::CameraFamilyText(link.m_nConfigIndex);
}

QLabel* CAboutDlg::Field(int id) const
{
    // Null when no widget has this id or the widget is not a `QLabel`.
    return qobject_cast<QLabel*>(wnd::GetDlgItem(this, id));
}

void CAboutDlg::DoDataExchange()
{
    Field(IDC_VERSION)->setText(m_strVersion);
    for (const FieldSpec& spec : kFields)
        Field(spec.id)->setText(this->*spec.field);
}

QString CAboutDlg::ControlText(int id) const
{
    QLabel* label = Field(id);
    return label ? label->text() : QString();
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    // The first show fills the box; later shows keep the texts already set.
    if (!m_bInitialized)
        OnInitDialog();
    QDialog::showEvent(event);
}

CWarningDialog::CWarningDialog(QWidget* parent) : QDialog(parent), m_pOwner(parent)
{
    setWindowTitle(QStringLiteral("Warning"));
    wnd::SetDlgCtrlID(this, IDD);
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    wnd::SetDlgCtrlID(icon, IDC_ICON);
    icon->setPixmap(wnd::LoadIconResource(wnd::IDI_WARNING).pixmap(32, 32));
    // The icon spans both text rows in column 0.
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("The internal power protection was activated."), this), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Please reset the camera power."), this), 1, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    wnd::SetDlgCtrlID(ok, 1);
    ok->setDefault(true);
    // OK hides the window; the next poll that still reads the flag shows it again.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(ok, 2, 0, 1, 2, Qt::AlignHCenter);
}

void CWarningDialog::CenterAndShow()
{
    // Sized first, so `width()` and `height()` reflect the content before centring.
    adjustSize();
    if (m_pOwner) {
        const QRect owner = m_pOwner->frameGeometry();
        // Places the dialog's centre on the owner frame's centre.
        QPoint topLeft = owner.center() - QPoint(width() / 2, height() / 2);
        // Centred on the main window, yet whole on its screen, even with the window at an edge.
        if (const QScreen* shown = m_pOwner->screen()) {
            const QRect area = shown->availableGeometry();
            // The larger of the frame size and the client size, so that a window not yet shown,
            // whose frame may be no bigger than its client area, still fits.
            const QSize size = frameGeometry().size().expandedTo(this->size());
            // `std::max` keeps the lower bound no larger than the upper one when the dialog is
            // wider than the area, pinning it to the left edge. Example: an area from 0 to 1919
            // with a width of 400 limits x to 0..1520.
            topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
            topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
        }
        // Without an owner the window is not moved before `show`.
        move(topLeft);
    }
    show();
}
