#pragma once

#include <cstdint>
#include <vector>

#include <QToolBar>

#include "platform/core/fwids.h"
#include "platform/core/resdata.h"
#include "platform/qt/controlbar.h"

class QToolButton;

// Button states as the update pass leaves them.
inline constexpr unsigned TBBS_SEPARATOR = 0x0001;
inline constexpr unsigned TBBS_CHECKED = 0x0100;
inline constexpr unsigned TBBS_DISABLED = 0x0400;
inline constexpr unsigned TBBS_INDETERMINATE = 0x0800;

// Every toolbar has an extension button, whose picture the style reads from a file of Qt's
// own resources; left to guess its format, Qt's reader loads every image-format plugin
// installed to ask each. This makes the application's style one that reads those pictures
// with the decoder named instead. Once the QApplication is made, before the first toolbar.
void AfxUseToolBarPicturesWithoutPlugins();

// A toolbar whose buttons are the frame's command actions, so a button, its menu item and
// its accelerator share one enabled and checked state. Tooltips (CBRS_TOOLTIPS) show the
// command's tip; with CBRS_FLYBY the prompt stands in the status bar while the mouse rests
// on a button.
class CToolBar : public QToolBar, public CControlBar {
public:
    CToolBar();

    bool Create(CFrameWnd* pParentWnd, std::uint32_t dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                unsigned nID = AFX_IDW_TOOLBAR);
    // The buttons of the toolbar resource nIDResource with the pictures of the bitmap of the
    // same id: button n (separators not counted) shows picture n, its light grey ground
    // transparent. False when the resource or the bitmap is missing.
    bool LoadToolBar(unsigned nIDResource);

    // Edges (CBRS_ALIGN_*) the user may dock it on; any at all allows floating too.
    void EnableDocking(std::uint32_t dwDockStyle);

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    unsigned GetItemID(int nIndex) const;
    int CommandToIndex(unsigned nID) const;
    // TBBS_* bits of the button as it shows now.
    unsigned GetButtonStyle(int nIndex) const;
    // Null for a separator.
    QToolButton* GetButton(int nIndex) const;

    QWidget* GetBarWidget() override { return this; }

    // The Qt areas of the CBRS_ALIGN_* bits; the first of them, top, bottom, left, right.
    static Qt::ToolBarAreas AreasOf(std::uint32_t dwStyle);
    static Qt::ToolBarArea FirstAreaOf(std::uint32_t dwStyle);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button {
        unsigned nID;
        QToolButton* button;  // null for a separator
    };
    std::vector<Button> m_buttons;
};
