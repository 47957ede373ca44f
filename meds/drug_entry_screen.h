// The "Drug Entry" screen (dialog 103): one medication created, edited,
// deleted or taken ahead of time. Full screen; it edits a draft of the item
// (schedule/item_draft.h) loaded from the record the caller names (-1 for
// a new medication). Nothing reaches the master file until "Done", "Beam",
// a dose taken or a deletion; there is no cancel. A save applies the
// person's changes onto the record as stored then, so whatever the
// reminder or another program settled meanwhile stays settled.
#pragma once

namespace dnv {

constexpr int DRUG_ENTRY_DIALOG = 103;

// Controls.
constexpr int DRUG_DONE = 1001;
constexpr int DRUG_SUPPLY = 1002;
constexpr int DRUG_ACTION = 1003;     // drop-down: the action word (pick list 1)
constexpr int DRUG_FREQUENCY = 1004;  // drop-down: "1 dose/day" .. "As Needed"
constexpr int DRUG_UNIT = 1005;       // drop-down: the unit (pick list 2)
constexpr int DRUG_NAME = 1006;       // the name box; a tap (or Enter) opens the name prompt, Tab only reaches it
constexpr int DRUG_SITE = 1007;       // "In:" (pick list 3)
constexpr int DRUG_WITH = 1008;       // "With:" (pick list 4)
constexpr int DRUG_FOR = 1009;        // "For:" (pick list 5)
constexpr int DRUG_MORE = 1010;
constexpr int DRUG_NOTES = 1011;
constexpr int DRUG_TAKE_NOW = 1012;
constexpr int DRUG_AT_LABEL = 1014;

// The painted areas as controls (kit::area), for the keyboard and a screen
// reader: Enter or Space act as a tap; a toggle's arrows choose its side.
constexpr int DRUG_RECORD_AREA = 1020;  // "Record": the Record menu
constexpr int DRUG_TIPS_AREA = 1021;    // "Tips"
constexpr int DRUG_DOSE_AREA = 1022;    // "Dose amount: ..." opens the dose keypad
constexpr int DRUG_TIME_AREA = 1023;    // "Next dose: ..." sets the dose times
constexpr int DRUG_OTC_AREA = 1024;     // "Rx or OTC: ..." (Left: Rx, Right: OTC)
constexpr int DRUG_PRN_AREA = 1025;     // "Routine or PRN: ..." (Left: Routine, Right: PRN)

// The "Record" menu's commands.
constexpr int CMD_DELETE_MED = 40027;
constexpr int CMD_BEAM_MED = 40028;

// Painted areas that answer taps (client pixels).
//
//   AREA                 LEFT  TOP  RIGHT  BOTTOM
//   "Record" button         0    2     55      18   (taps: 1..54, 1..19)
//   dose amount box       131   59    233      79
//   next-dose time box    136  106    233     125
//   next-dose day         137  126    233     143   (no outline, no tap)
//   Rx / OTC toggle         5  245     60     265   (Rx 5..25, OTC 26..60)
//   Routine / PRN toggle   70  245    150     265   (Routine 70..120, PRN 121..150)

// Shows the screen for item record `record` (-1: a new medication) and
// returns the command that closed it: DRUG_DONE, CMD_DELETE_MED, or
// DRUG_NAME when an emptied name deleted the medication (a new one is
// simply dropped).
int open_drug_entry(int record);

}  // namespace dnv
