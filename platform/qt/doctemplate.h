#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

class CDocument;
class CFrameWnd;
class CView;

// The single-document template: one document, one frame, one view, made by the factories on
// the first New or open and reused by every later one.
class CSingleDocTemplate {
public:
    // The fields of the document string, in order, separated by "\n".
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*()>;

    CSingleDocTemplate(unsigned nIDResource, DocumentFactory newDocument, FrameFactory newFrame,
                       ViewFactory newView);
    // The usual form: CSingleDocTemplate::For<CEventsDoc, CMainFrame, CEventsView>(IDR_MAINFRAME).
    template <class TDoc, class TFrame, class TView>
    static std::unique_ptr<CSingleDocTemplate> For(unsigned nIDResource) {
        return std::make_unique<CSingleDocTemplate>(
            nIDResource, [] { return std::unique_ptr<CDocument>(new TDoc); },
            [] { return static_cast<CFrameWnd*>(new TFrame); },
            [] { return static_cast<CView*>(new TView); });
    }
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    // Reads the document string (string nIDResource); AddDocTemplate calls it.
    void LoadTemplate();
    bool GetDocString(std::string& str, DocStringIndex index) const;
    unsigned GetResourceID() const { return m_nIDResource; }

    CDocument* GetDocument() const { return m_pOnlyDoc.get(); }
    CFrameWnd* GetFrame() const;

    // File New (no path) or the open of a full path into the one document, creating document,
    // frame and view when there are none yet. The document's own file is only activated.
    // Null when the open failed or the save prompt was cancelled; failures are reported.
    virtual CDocument* OpenDocumentFile(const std::optional<std::string>& pathName,
                                        bool bMakeVisible = true);
    // "Untitled" unless the document string names documents.
    void SetDefaultTitle(CDocument* pDocument) const;

    bool SaveAllModified();
    void CloseAllDocuments();

private:
    friend class CDocument;
    // Hands the document over to be destroyed (by OnCloseDocument).
    std::unique_ptr<CDocument> RemoveDocument(CDocument* pDocument);
    CFrameWnd* CreateNewFrame(CDocument* pDocument);
    // After a failed first open: frame and document go.
    void DestroyNewDocument();

    unsigned m_nIDResource;
    DocumentFactory m_newDocument;
    FrameFactory m_newFrame;
    ViewFactory m_newView;
    std::string m_strDocStrings;
    std::unique_ptr<CDocument> m_pOnlyDoc;
    QPointer<CFrameWnd> m_pFrame;
};
