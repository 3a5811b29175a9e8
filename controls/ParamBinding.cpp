/*
 * Helpers a panel uses to show stored parameters in its dialog controls. They resolve a
 * parameter's register-map path, fill a combo from that path's "val" entries, set a three-button
 * radio group, show a check box with or without a reading, read a check and set a static icon. The
 * widget helpers return at once on a null widget.
 */
#include "controls/ParamBinding.h"

#include "camera/CXmlNodeValue.h"
#include "camera/RegisterLink.h"
#include "controls/DlgItem.h"
#include "orvmisc/OrvParamStorage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QSignalBlocker>

#include <cstring>
#include <functional>
#include <vector>


// A null name or a nonzero answer from GetRegisterLink gives false and leaves path as it was.
bool GetRegisterMapPath(const OrvParamStorage& store, const char* name, std::string& path)
{
    RegisterLink link;
    if (!name || GetRegisterLink(store, name, link) != 0)
        return false;
    path = link.path;
    return true;
}

int FillComboFromXml(QComboBox* combo, int current, std::map<int, int>& idToIndex, const OrvParamStorage* store,
                     const RegisterMap* document, const char* name, QWidget* label)
{
    if (!combo)
        return 0;
    // Signals are blocked until the function returns, so clearing and refilling send the panel no
    // selection changes.
    const QSignalBlocker quiet(combo);
    combo->clear();
    idToIndex.clear();
    // The combo and map are emptied even when nothing can be filled.
    if (!store || !document || !name)
        return 0;
    std::string path;
    // A parameter without a register link hides its combo and its label.
    if (!GetRegisterMapPath(*store, name, path)) {
        combo->hide();
        if (label)
            label->hide();
        return 0;
    }
    int selected = -1;
    for (const CXmlNodeValue& entry : document->Select(path).SelectAll("val")) {
        // The item's data is the low 32 bits of the id: the value a choice writes.
        const auto id = static_cast<int>(static_cast<std::uint32_t>(entry.Select("@id").AsInt64()));
        const int index = combo->count();
        combo->addItem(QString::fromStdString(entry.AsString()), id);
        // For a repeated id, the map and the selection keep the later item. Id 4294967295 is
        // stored as -1.
        idToIndex[id] = index;
        if (id == current)
            selected = index;
    }
    // When no item matches current, the index is -1 and nothing is shown as selected.
    combo->setCurrentIndex(selected);
    return combo->count();
}

void SetRadioGroup(const QWidget* dialog, int checkedId, const int* ids)
{
    if (!ids)
        return;
    // Exactly three ids are read. Ids that name no button are skipped, and a checkedId outside
    // them unchecks all three.
    for (int i = 0; i < 3; ++i) {
        auto* button = qobject_cast<QAbstractButton*>(wnd::GetDlgItem(dialog, ids[i]));
        if (!button)
            continue;
        // An auto-exclusive radio button, or one of an exclusive button group, refuses to be
        // unchecked; the group is set as a whole.
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        if (group)
            group->setExclusive(false);
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(ids[i] == checkedId);
        button->setAutoExclusive(exclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }
}

void SetCheckReading(QAbstractButton* button, int state)
{
    if (!button)
        return;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (!box) {
        // A button that is not a check box is checked only for a positive state.
        button->setChecked(state > 0);
        return;
    }
    if (state != kCheckNoReading) {
        box->setTristate(false);
        box->setChecked(state != 0);
        return;
    }
    // The single-shot connection is made only on entering the state, so repeated no-reading calls
    // add no further connections.
    if (!box->isTristate()) {
        // The operator's click leaves the mark for a tick (after the panel heard the click).
        QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); },
                         Qt::SingleShotConnection);
    }
    box->setCheckState(Qt::PartiallyChecked);
}

int Ticked(const QWidget* dialog, int id)
{
    const auto* button = qobject_cast<const QAbstractButton*>(wnd::GetDlgItem(dialog, id));
    return button && button->isChecked() ? 1 : 0;
}

void SetStaticIcon(QLabel* staticControl, const QIcon& icon)
{
    if (!staticControl || icon.isNull())
        return;
    // The icon is drawn at 16 by 16 and the label sized to match; a null icon leaves the old
    // picture.
    staticControl->setPixmap(icon.pixmap(16, 16));
    staticControl->resize(16, 16);
    staticControl->repaint();
}
