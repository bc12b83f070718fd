// Record fields of form fields, floating frames, buttons, form starts and media objects, by name.
#pragma once

namespace vellum {

// Form field (kind 20). Sub-type in the status byte: 1 edit, 2 password, 3 file, 4 text area, 5 hidden,
// 6 radio, 7 check box, 8 list, 9 combo list, 18 floating frame.
namespace formrec {
constexpr int Name = 17;        // string[79]
constexpr int Value = 97;       // string[79]; not for floating frames
constexpr int Columns = 177;    // byte: columns of a text area
constexpr int Rows = 178;       // byte: rows of a text area
constexpr int Size = 179;       // byte: width in characters, lines of a list
constexpr int ValueGiven = 180; // byte: the value (or the text area's text) is shown with the field
constexpr int Checked = 181;    // byte: radio buttons and check boxes start checked
constexpr int Multiple = 182;   // byte: a list allows several selected items
}  // namespace formrec

// Floating frame (kind 20, sub-type 18): the fields it has in place of the value, as its dialog
// writes them.
namespace framerec {
constexpr int Scrolling = 97;     // byte: 0 no, 1 yes
constexpr int MarginHeight = 98;  // byte: 0..100
constexpr int MarginWidth = 99;   // byte: 0..100
constexpr int BorderColor = 100;  // int32 colour of the margins
constexpr int Page = 108;         // int32: page index in the low 24 bits, -1 none
constexpr int Picture = 112;      // int32: picture number, -1 none
constexpr int FullPage = 116;     // byte: the page is shown with its own frame layout
constexpr int NoExtra = 117;      // byte: the extra attributes are not written
constexpr int Target = 177;       // byte: 0 _top, 1 _self, 2 _parent, 3 _blank
constexpr int SizeUnit = 178;     // byte: 0 pixels, 1 percent
constexpr int Height = 180;       // int16
constexpr int Width = 182;        // int16
}  // namespace framerec

// Button (kind 22). Type in the status byte: 1 submit, 2 image, 3 reset.
namespace buttonrec {
constexpr int Name = 17;     // string[79]
constexpr int Value = 97;    // string[79]
constexpr int Picture = 177; // int32 picture number, -1 a text button
constexpr int Link = 181;    // int32 link reference, -1 none
constexpr int NaturalWidth = 186;   // int16 size of the picture when it was chosen
constexpr int NaturalHeight = 188;  // int16
constexpr int Width = 190;   // int16 shown width
constexpr int Height = 192;  // int16 shown height
}  // namespace buttonrec

// Form start (kind 23).
namespace formstartrec {
constexpr int Method = 273;      // byte: 1 GET, 2 POST, 4 mail
constexpr int Action = 274;      // string[59]: address, URL or recipient
constexpr int Enctype = 334;     // string[20]
constexpr int EnctypeGiven = 355; // byte
}  // namespace formstartrec

// Media object (kind 24). Type in the status byte: 1, 2 sound; 3, 4 video; 5 raw HTML; 6 custom object.
namespace mediarec {
constexpr int Source = 17;    // int32 object number
constexpr int Picture = 21;   // int32 poster picture number, -1 none
constexpr int Action = 25;    // byte: not 0 starts by itself
constexpr int Repeats = 27;   // int16: -1 endless
constexpr int Width = 33;     // int16
constexpr int Height = 35;    // int16
constexpr int Percent = 37;   // byte: size in percent
}  // namespace mediarec

}  // namespace vellum
