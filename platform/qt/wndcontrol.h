#pragma once

class QWidget;

// The property under which a widget built from a template carries its control id.
inline constexpr const char* kCtrlIdProperty = "ctrlId";

// A control object that is attached to a widget the template made (DDX_Control): the
// object gives the widget its behaviour and is the program's handle on it.
class CWndControl {
public:
    virtual ~CWndControl() = default;
    // Takes the widget over; false when the widget is not of the kind this control needs.
    virtual bool SubclassWidget(QWidget* pWidget) = 0;
    virtual QWidget* GetWidget() const = 0;
    bool IsAttached() const { return GetWidget() != nullptr; }
};
