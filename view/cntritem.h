// The container item of an analysis document: an embedded object placed among the draw objects.
//
// This platform has no object embedding, so no item is ever made by a user or read from a file
// (a document file that holds embedded items is refused with a message). What stays is the
// item's own bookkeeping, which a draw object relies on: its rectangles, its activation flag,
// the extent arithmetic that sizes its draw object, and the count of items read from files.
#pragma once

#include <QSize>

#include "platform/archive.h"
#include "platform/geometry.h"

class CDrawOleObj;
class CTarlonDoc;

class CDrawItem : public platform::CSerializable {
public:
    // Remembers the draw object only while region drawing is on.
    CDrawItem(CTarlonDoc* doc, CDrawOleObj* owner);
    ~CDrawItem() override;
    CDrawItem(const CDrawItem&) = delete;
    CDrawItem& operator=(const CDrawItem&) = delete;

    const char* ClassName() const override { return "CDrawItem"; }
    // The item's own fields (after the container's item data, which no item here has).
    // Loading counts the item in the application's loaded-item count.
    void Serialize(platform::CArchive& ar) override;


    platform::CRect m_rcItem;
    platform::CRect m_rcAtDeactivate;
    platform::CRect m_rcAtActivate;
    int m_bActivated = 0;
    CDrawOleObj* m_pOwnerObj = nullptr;
    CTarlonDoc* m_pDocument = nullptr;
};
