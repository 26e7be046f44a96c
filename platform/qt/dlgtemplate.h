#pragma once

#include <vector>

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/core/resdata.h"

class QWidget;

// Turns a dialog template into Qt widgets, for dialogs and forms alike. Positions and sizes
// are dialog units of the template's font: a horizontal unit is a quarter of the font's
// average character width, a vertical one an eighth of its height.
class CDlgTemplate {
public:
    explicit CDlgTemplate(const DialogTemplate& tmpl);

    // The template's font, or the nearest one installed.
    // Average width of "A"-"Z" and "a"-"z", rounded, and the font's height, in pixels.
    QSize GetBaseUnits() const { return m_baseUnits; }

    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    QSize MapDialogSize(int cx, int cy) const;
    // The template's own size in pixels (the client area of a dialog).
    QSize GetSize() const { return MapDialogSize(m_template.cx, m_template.cy); }

    // Makes the template's controls as children of pParent, which takes the template's font.
    // Returns them in template order, which is also their tab order; the first is on top.
    std::vector<QWidget*> CreateControls(QWidget* pParent) const;
    // Adds the template's initialisation strings to their drop-down lists.
    void ApplyInitStrings(QWidget* pParent) const;

    // The installed font nearest to a template's face: its first installed stand-in, else
    // the face itself, which Qt then replaces by the style hint.
    static QFont MapFont(const char* faceName, int pointSize);

private:
    QWidget* CreateControl(const DialogItem& item, QWidget* pParent) const;

    const DialogTemplate& m_template;
    QFont m_font;
    QSize m_baseUnits;
};

// The child of pParent that the template made with control id nID; null when there is none.
QWidget* AfxFindDlgItem(const QWidget* pParent, int nID);
