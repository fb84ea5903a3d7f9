/*
 * Keeps the control and print factories in two plain pointers, null at start; each setter stores
 * the new pointer and returns the old one, so a caller can restore it, and neither is deleted
 * here.
 */
#include "reader/engine/docset/object_views.h"

namespace engine {
namespace {

ControlFactory* controlFactory = nullptr;
PrintObjectFactory* printFactory = nullptr;

}  // namespace

ControlFactory* SetControlFactory(ControlFactory* factory) {
    ControlFactory* previous = controlFactory;
    controlFactory = factory;
    return previous;
}

PrintObjectFactory* SetPrintObjectFactory(PrintObjectFactory* factory) {
    PrintObjectFactory* previous = printFactory;
    printFactory = factory;
    return previous;
}

ControlFactory* CurrentControlFactory() {
    return controlFactory;
}

PrintObjectFactory* CurrentPrintObjectFactory() {
    return printFactory;
}

}  // namespace engine
