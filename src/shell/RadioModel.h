#pragma once
// The radio model of the document and the image work that goes with it:
// the model's initial image, normalising an image against it before it is
// saved, written or adopted, and changing the model. No widgets here: the
// controller rebuilds the tree and the caption after a change.
#include "radio/EepromImage.h"
#include "radio/MemoryMap.h"

#include <string>

// The part of the controller's document that the model work touches.
struct ModelDocument {
    ModelDocument();

    ModelType model = ModelType::Lmr128;
    EepromImage working;  // the image being edited
    EepromImage initial;  // the current model's initial image, prepared
    EepromImage saved;    // the working image as last saved, for the modified check
    std::string fileName;
    bool modified = false;
    std::string dataFolder;  // folder of the initial files; empty = the data folder
};

// Saved image := working image, not modified.
void MarkSaved(ModelDocument& doc);

// Folder + line m of GI_App_InitialFile.
std::string InitialFilePath(const ModelDocument& doc, ModelType m);

// Reads the model's initial file into doc.initial and prepares it. A file
// that cannot be read or fails the lenient image check ends the program
// ("Cannot open '%s'.") after the file's own error message.
void LoadInitialImage(ModelDocument& doc, ModelType m);

// Normalises image against initial (the initial image of model): header,
// signatures, summary bytes, unused channel rows and the bits this program
// does not edit come from initial; the summary bytes are recomputed.
// image and initial may be the same object.
void PrepareImage(EepromImage& image, const EepromImage& initial, ModelType model);

enum class ModelChange { Unchanged, Changed, Cancelled };

// Changes the document's model. Interactive changes ask first where channels
// would be lost (GI_AppMess_ChangeModel_2) or the image replaced
// (GI_AppMess_ChangeModel); Cancel leaves everything as it was. After
// Changed the caller rebuilds the tree.
ModelChange ChangeModel(ModelDocument& doc, ModelType newModel, bool interactive);

// A loaded or received image becomes the working image: the model follows
// its bits (no questions) and the image is prepared. The caller then tells
// the views that the image was replaced.
void AdoptImage(ModelDocument& doc, const EepromImage& image);

// True when some channel row of the model is in use (a clone write refuses
// an image without one).
bool HasUsedChannel(const EepromImage& image, ModelType model);
