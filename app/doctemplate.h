// The one document template: how a document, its view and its child frame are made.
#pragma once

#include <functional>

namespace platform {
class CDocument;
class CView;
class CChildFrame;
}  // namespace platform

struct DocTemplate {
    int resourceId = 129;
    std::function<platform::CDocument*()> createDocument;
    std::function<platform::CView*()> createView;
    std::function<platform::CChildFrame*(platform::CDocument*, platform::CView*)> createFrame;
};
