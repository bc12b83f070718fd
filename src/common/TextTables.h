// The program's constant text tables, indexed by the code that uses them, and the program version.
#pragma once
#include <cstdint>
#include <string>

namespace vellum {

extern const char* const HtmlAlignNames[4];
extern const char* const LengthUnitNames[6];  // by TUnitOfMeasure
extern const char* const TargetNames[4];      // each ends with a blank
extern const char* const ButtonTypeNames[4];
extern const char* const FormMethodNames[5];
extern const char* const HtmlAlignKeywords[6];
extern const char* const VAlignKeywords[3];
extern const char* const HtmlExtensions[2];
extern const char* const NoYesNames[2];
extern const char* const FalseTrueNames[2];
extern const char* const PercentSuffixes[2];
extern const char* const MediaExtensions[5];
extern const char* const ReferenceFieldLabels[6];
extern const char* const LinkActionLabels[7];
extern const char* const LinkTargetLabels[2];
extern const char* const SpellPopupLabels[4];
extern const char* const ScriptPositionNames[3];
extern const char* const AllNoneNames[2];
extern const char* const ReferenceUseLabels[17];

// "3.0" until the about box reads the program's version; then "a.b.c.d" and (a<<24)+(b<<16)+(c<<8)+d.
extern std::string ProgramVersionText;
extern uint32_t ProgramVersionNumber;
void SetProgramVersion(unsigned a, unsigned b, unsigned c, unsigned d);

}  // namespace vellum
