#pragma once
// What the engine knows of the layers above it. A document object shows itself through an
// on-screen control and prints through a print object; both are made by factories that
// the render and print layers register at start-up. The engine links no widget code: until
// a factory is registered, objects make no control and callers handle "no control".

#include <memory>

namespace engine {

class TAEHoggetto;

// A control made for one object on a page window; the object owns it.
class ObjectControl {
public:
    virtual ~ObjectControl() = default;
};

// A print twin made for one object on a printed page; the object owns it.
class PrintObject {
public:
    virtual ~PrintObject() = default;
};

// The page window an object is shown on: the render layer derives its page windows from
// it, so that its control factory can find the window it was handed.
class PageWindow {
public:
    virtual ~PageWindow() = default;
};
// The printed page an object is printed on (opaque to the engine).
class PrintPage;

class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    // The control that shows `object` on `page`, or none for a kind that has no control.
    virtual std::unique_ptr<ObjectControl> CreateControl(TAEHoggetto& object, PageWindow& page) = 0;
};

class PrintObjectFactory {
public:
    virtual ~PrintObjectFactory() = default;
    virtual std::unique_ptr<PrintObject> CreatePrintObject(TAEHoggetto& object, PrintPage& page) = 0;
};

// Registers the factory (not owned; nullptr removes it) and answers the previous one.
ControlFactory* SetControlFactory(ControlFactory* factory);
PrintObjectFactory* SetPrintObjectFactory(PrintObjectFactory* factory);
ControlFactory* CurrentControlFactory();
PrintObjectFactory* CurrentPrintObjectFactory();

// A view (frame set) that shows a document set; the set clears it when it is cleared or
// another book is opened.
class SetView {
public:
    virtual ~SetView() = default;
    virtual void ClearForSet() = 0;
};

}  // namespace engine
