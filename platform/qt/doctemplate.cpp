/*
 * Runs the life of the single document and its frame: creation on first use, reuse on later opens,
 * and release on close. OpenDocumentFile is the centre: it either builds document and frame
 * through the factories or asks the existing document to save, then starts it empty or reads a
 * file into it. The document is owned here, while the frame is held through a QPointer that turns
 * null when the window is deleted elsewhere. Closing starts in the document, which calls back into
 * RemoveDocument to take over its own ownership.
 */
#include "platform/qt/doctemplate.h"

#include "platform/core/path.h"
#include "platform/core/fwstrings.h"
#include "platform/core/afxstring.h"
#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"
#include "platform/core/fwids.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"

CSingleDocTemplate::CSingleDocTemplate(unsigned nIDResource, DocumentFactory newDocument,
                                       FrameFactory newFrame, ViewFactory newView)
    : m_nIDResource(nIDResource),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView)) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // The frame first: its view points into the document.
    delete m_pFrame.data();
    m_pOnlyDoc.reset();
}

void CSingleDocTemplate::LoadTemplate() { AfxLoadString(m_nIDResource, m_strDocStrings); }

// The enum value is the zero-based field number: docName is 1, so it picks the second field of the
// string.
bool CSingleDocTemplate::GetDocString(std::string& str, DocStringIndex index) const {
    return AfxExtractSubString(str, m_strDocStrings, static_cast<int>(index));
}

// A frame already being destroyed counts as none, so callers don't activate or update a dying
// window.
CFrameWnd* CSingleDocTemplate::GetFrame() const {
    CFrameWnd* frame = m_pFrame.data();
    return frame && !frame->IsDestroying() ? frame : nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) const {
    std::string title;
    if (!GetDocString(title, docName) || title.empty())
        title = fwstr::kUntitled;
    pDocument->SetTitle(title);
}

CFrameWnd* CSingleDocTemplate::CreateNewFrame(CDocument* pDocument) {
    // Declared outside the try so that the handler can delete a frame whose loading threw.
    CFrameWnd* frame = nullptr;
    try {
        frame = m_newFrame ? m_newFrame() : nullptr;
        if (!frame)
            return nullptr;
        CCreateContext context{m_newView, pDocument, this};
        if (!frame->LoadFrame(m_nIDResource, &context)) {
            delete frame;
            return nullptr;
        }
    } catch (...) {
        delete frame;
        return nullptr;
    }
    return frame;
}

void CSingleDocTemplate::DestroyNewDocument() {
    if (CFrameWnd* frame = m_pFrame.data())
        frame->DestroyWindow();
    m_pFrame.clear();
    m_pOnlyDoc.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::optional<std::string>& pathName,
                                                bool bMakeVisible) {
    CDocument* doc = m_pOnlyDoc.get();
    const bool bCreated = doc == nullptr;
    if (doc) {
        // The document's own file: nothing is read and nothing asked.
        if (pathName && !doc->GetPathName().empty() && AfxComparePath(*pathName, doc->GetPathName())) {
            if (CFrameWnd* frame = GetFrame())
                frame->ActivateFrame();
            return doc;
        }
        if (!doc->SaveModified())
            return nullptr;
    } else {
        try {
            m_pOnlyDoc = m_newDocument ? m_newDocument() : nullptr;
        } catch (...) {
            m_pOnlyDoc.reset();
        }
        doc = m_pOnlyDoc.get();
        if (doc) {
            // The back pointer is what lets the document reach RemoveDocument when it closes, and
            // the filter extension when it saves.
            doc->m_pDocTemplate = this;
            m_pFrame = CreateNewFrame(doc);
        }
        // Covers a missing, failing or throwing factory alike; CreateNewFrame has already deleted
        // a frame that did not load.
        if (!doc || !m_pFrame) {
            m_pOnlyDoc.reset();
            AfxMessageBox(fwstr::kFailedToCreateDoc, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
    }

    if (!pathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (bCreated)
                DestroyNewDocument();
            return nullptr;
        }
    } else {
        const bool bWasModified = doc->IsModified();
        // Cleared so that the flag tells afterwards how far a failed open got: OnOpenDocument sets
        // it only once the file is open and the old contents are gone. If edits were declined at
        // the prompt and the file can't be opened, the flag is still false, and the old true is
        // put back.
        doc->SetModifiedFlag(false);
        if (!doc->OnOpenDocument(*pathName)) {
            if (bCreated) {
                DestroyNewDocument();
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(bWasModified);  // failed before anything was read
            } else {
                // A read that failed part-way leaves a damaged document: start it afresh.
                SetDefaultTitle(doc);
                doc->OnNewDocument();
            }
            return nullptr;
        }
        doc->SetPathName(*pathName);
    }

    CFrameWnd* frame = GetFrame();
    CWinApp* app = AfxGetApp();
    // Only a newly created frame can become the main window, and only when the application has
    // none.
    if (bCreated && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    if (frame)
        frame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}

bool CSingleDocTemplate::SaveAllModified() { return !m_pOnlyDoc || m_pOnlyDoc->SaveModified(); }

// Asks nothing about unsaved changes; SaveAllModified is the step that prompts.
void CSingleDocTemplate::CloseAllDocuments() {
    if (m_pOnlyDoc)
        m_pOnlyDoc->OnCloseDocument();
}

std::unique_ptr<CDocument> CSingleDocTemplate::RemoveDocument(CDocument* pDocument) {
    if (m_pOnlyDoc.get() != pDocument)
        return nullptr;
    pDocument->m_pDocTemplate = nullptr;
    m_pFrame.clear();
    // Leaves m_pOnlyDoc null, so the next OpenDocumentFile builds a new document and frame.
    return std::move(m_pOnlyDoc);
}
