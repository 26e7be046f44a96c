/*
 * Builds a form view from its dialog template and checks the controls, their places and how a
 * control object is attached to one. TestForm hands the template's ID to CFormView, after which
 * its children can be looked up by ID. OnInitialUpdate and UpdateData both run DoDataExchange,
 * where DDX_Control passes the list widget to the control object. The program's resources must be
 * set before a form is made, since its template comes from them; the fixture sets them before each
 * test and clears them afterwards.
 */
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QTreeView>

#include <gtest/gtest.h>

#include "platform/qt/dataexchange.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/formview.h"
#include "platform/qt/wndcontrol.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "tests/support/widgetinput.h"

namespace {
// A control object that takes over a tree view and counts how often it is asked to.
class TreeControl : public CWndControl {
public:
    bool SubclassWidget(QWidget* pWidget) override {
        // Counted before the cast, so a refused widget counts as a call too.
        ++subclassCalls;
        m_pView = qobject_cast<QTreeView*>(pWidget);
        return m_pView != nullptr;
    }
    QWidget* GetWidget() const override { return m_pView; }
    int subclassCalls = 0;

private:
    // Not owned: the form's widget tree deletes the view.
    QTreeView* m_pView = nullptr;
};

class TestForm : public CFormView {
public:
    TestForm() : CFormView(IDD_EVENTS_FORM) {}
    TreeControl m_list;
    int exchanges = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        ++exchanges;
        DDX_Control(pDX, IDC_EVENT_LIST, m_list);
    }
};

class FormViewTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResources(&ProgramResources()); }
    void TearDown() override { AfxSetResources(nullptr); }
};

TEST_F(FormViewTest, BuildsTheTemplatesControls) {
    TestForm form;
    auto* today = qobject_cast<QLabel*>(form.GetDlgItem(IDC_TODAY));
    auto* frame = qobject_cast<QFrame*>(form.GetDlgItem(IDC_TODAY_FRAME));
    auto* list = qobject_cast<QTreeView*>(form.GetDlgItem(IDC_EVENT_LIST));
    ASSERT_NE(today, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(today->text(), "Saturday - December 15, 1996");
    EXPECT_TRUE(today->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(form.GetDlgItem(4242), nullptr);
    // The date line is drawn over its frame.
    EXPECT_GT(form.children().indexOf(today), form.children().indexOf(frame));

    // The expected sizes are worked out from the same template, so the test holds no pixel values
    // that would change with the font.
    const CDlgTemplate layout(*AfxFindDialogTemplate(IDD_EVENTS_FORM));
    EXPECT_EQ(form.sizeHint(), layout.GetSize());
    EXPECT_EQ(form.size(), layout.GetSize());
    EXPECT_EQ(today->geometry(), layout.MapDialogRect(48, 29, 149, 8));
    SaveScreenshot(&form, "form_view");
}

TEST_F(FormViewTest, ControlsStayWhereTheyArePut) {
    QMainWindow frame;
    auto* form = new TestForm;
    // The main window takes ownership of the form, so it is not deleted here.
    frame.setCentralWidget(form);
    frame.resize(600, 400);
    frame.show();
    // A layout would place the children anew at every resize; without one the list keeps the
    // geometry set below while window and form both grow.
    EXPECT_EQ(form->layout(), nullptr);
    QWidget* list = form->GetDlgItem(IDC_EVENT_LIST);
    list->setGeometry(10, 50, 300, 200);
    frame.resize(700, 500);
    form->resize(650, 450);
    EXPECT_EQ(list->geometry(), QRect(10, 50, 300, 200));
}

TEST_F(FormViewTest, InitialUpdateAttachesTheControlOnce) {
    TestForm form;
    EXPECT_FALSE(form.m_list.IsAttached());
    form.OnInitialUpdate();
    EXPECT_EQ(form.m_list.GetWidget(), form.GetDlgItem(IDC_EVENT_LIST));
    form.OnInitialUpdate();
    form.UpdateData();
    // Two initial updates and one UpdateData make three exchanges, but only the first attaches the
    // control.
    EXPECT_EQ(form.exchanges, 3);
    EXPECT_EQ(form.m_list.subclassCalls, 1);
}
}  // namespace
