#include "core/AppFrame.h"

#include "core/AppServices.h"

AppFrame::AppFrame() { SetApp(this); }

AppFrame::~AppFrame() {
    if (GetApp() == this) SetApp(nullptr);
}

void AppFrame::RequestClose() { running_ = 0; }
