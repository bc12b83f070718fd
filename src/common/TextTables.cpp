// Constant text tables and the program version text.
#include "common/TextTables.h"

namespace vellum {

// Holds fixed texts that are picked by position, together with the program version as text and as
// a number. The order of entries is the contract: inserting, removing or sorting one shifts the
// meaning of every index after it. Sizes are repeated in the header's declarations and must change
// in both places. Empty strings are real entries that keep the later ones at their index.
const char* const HtmlAlignNames[4] = {"left", "right", "center", "justify"};
const char* const LengthUnitNames[6] = {"cm", "mm", "in", "pt", "pc", "px"};
// The blank at the end belongs to each text, so comparing with a bare "_top" fails.
const char* const TargetNames[4] = {"_top ", "_self ", "_parent ", "_blank "};
const char* const ButtonTypeNames[4] = {"", "submit", "image", "reset"};
// Just indexes 1 and 2 carry a method name; 0, 3 and 4 give an empty text.
const char* const FormMethodNames[5] = {"", "GET", "POST", "", ""};
// Indexes 0 to 2 name the same alignments as HtmlAlignNames, but index 3 is "TOP" here and
// "justify" there, so the two tables cannot share an index.
const char* const HtmlAlignKeywords[6] = {"LEFT", "RIGHT", "CENTER", "TOP", "MIDDLE", "BOTTOM"};
// These repeat entries 3 to 5 of HtmlAlignKeywords, so index 0 here corresponds to index 3 there.
const char* const VAlignKeywords[3] = {"TOP", "MIDDLE", "BOTTOM"};
const char* const HtmlExtensions[2] = {".htm", ".html"};
// "no" comes first so that a false or 0 picks it; the next table follows the same order.
const char* const NoYesNames[2] = {"no", "yes"};
const char* const FalseTrueNames[2] = {"false", "true"};
const char* const PercentSuffixes[2] = {"", "%"};
const char* const MediaExtensions[5] = {".WAV", ".MID", ".AVI", ".MOV", ".???"};
const char* const ReferenceFieldLabels[6] = {"Image reference:",         "Page or link reference:",
                                             "Put here the text of page #:", "Master object reference:",
                                             "X size",                   "Y size"};
const char* const LinkActionLabels[7] = {"replace current window with", "replace frame \"",
                                         "create in independent window", "create new browser",
                                         "create in popup", "jump to", " "};
const char* const LinkTargetLabels[2] = {"the page", "the frame set"};
const char* const SpellPopupLabels[4] = {"&Ignore all", "&Add", "-", "&Spell check"};
const char* const ScriptPositionNames[3] = {"Normal", "Subscript", "Superscript"};
const char* const AllNoneNames[2] = {"All", "None"};
const char* const ReferenceUseLabels[17] = {"No references",
                                            "in text",
                                            "in text background",
                                            "in table background",
                                            "as header or footer",
                                            "as next slide",
                                            "in script/html",
                                            "as alternative image",
                                            "as/in floating frame",
                                            "as/in button",
                                            "as/in special link",
                                            "in clickable map",
                                            "in \"open window\" object",
                                            "in prototype object",
                                            "in multimedia object",
                                            "in custom object instance",
                                            "in local DB object"};

std::string ProgramVersionText = "3.0";
// Stays 0 until SetProgramVersion runs, even though the text already reads "3.0".
uint32_t ProgramVersionNumber = 0;

void SetProgramVersion(unsigned a, unsigned b, unsigned c, unsigned d) {
  ProgramVersionText = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
  ProgramVersionNumber = (a << 24) + (b << 16) + (c << 8) + d;
}

}  // namespace vellum
