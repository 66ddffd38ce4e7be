#include "CPairvexApp.h"

int main(int argc, char** argv) {
    CPairvexApp app(argc, argv);
    return app.InitInstance();
}
