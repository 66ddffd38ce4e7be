// The application: common controls, then the main dialog, run modally; the process ends
// when it closes.
#pragma once

class CPairvexApp {
public:
    CPairvexApp() = default;
    virtual ~CPairvexApp() = default;
    // Runs the main dialog; false, as there is no message loop to enter afterwards.
    virtual bool InitInstance();
};
