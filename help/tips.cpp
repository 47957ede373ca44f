// The help texts and the table of tip ids: which strings each screen's tips
// show, and the strings themselves.
// A string that is followed by another one in its tip ends with its own
// blank line, since the Tips screen adds nothing between the parts.
#include "help/tips.h"

#include <algorithm>
#include <map>

namespace dnv {
namespace {

// One help string. id is its string number, the key that help_string and the tip table look up.
// text is a static literal: UTF-8 with "\r\n" line breaks, returned unchanged.
struct HelpString {
    // The entries of kStrings are not sorted by id (40067..40072 come first, then 40075 onward).
    // Lookup is a linear scan, so order does not matter, but if an id appeared twice only its
    // first entry would ever be found.
    int id;
    const char* text;
};

// Line breaks are "\r\n", as the Tips screen's multi-line box takes them.
const HelpString kStrings[] = {
    // ---- 911 edit, categories 5 to 10 (tips 24 to 29) ----
    {40067,
     "NEXT OF KIN\r\n"
     "Enter the people to call in an emergency: their names, how they are related to you and the numbers "
     "at which they can be reached by day and by night."},
    {40068,
     "DOCTOR LIST\r\n"
     "List your doctors, starting with your family doctor, with their specialty and the numbers of their "
     "practices."},
    {40069,
     "HOSPITAL ADMISSIONS\r\n"
     "List your stays in hospital: when, where and why you were admitted."},
    {40070,
     "MEDICAL PROCEDURES\r\n"
     "List the tests and treatments you have had or are having, such as dialysis, chemotherapy, a stent or "
     "a blood transfusion, with their dates."},
    {40071,
     "SURGERY DATES\r\n"
     "List your operations with their dates and the hospitals where they were done."},
    {40072,
     "OTHER INFORMATIONS\r\n"
     "Anything else a helper should know: your wishes on organ donation, where your living will is kept, "
     "the person who may decide for you, your religion, or who looks after your children or pets."},

    // ---- ToDo Entry (tip 32) ----
    {40075,
     "Entering a to-do\r\n"
     "A to-do is a health task that is not a medication, such as checking your blood sugar or filling "
     "your pill box.\r\n"
     "Tap the description line and type what is to be done. Choose in the list how many times a day it is "
     "done, then tap the time box to set the times and the start date; from there the repeat box sets on "
     "which days the task repeats and the end date after which its alarms stop.\r\n"
     "Tap the notes box to add notes.\r\n"
     "Tick \"Log events\" to have the task written to the log.\r\n"
     "\"Do Now\" completes the task ahead of time, up to one hour before it is due; its next time then "
     "moves on.\r\n"
     "To delete a to-do, tap \"Record\" and choose \"Delete ToDo\", or clear its description and confirm.\r\n"
     "\"Done\" saves the to-do and sets its next alarm."},

    // ---- Drug details (tip 33) ----
    {40076,
     "Drug details\r\n"
     "Enter the pharmacy's phone number and the prescription number as they are printed on the label.\r\n"
     "Choose the doctor's name and phone number from their lists. Choose \"Edit..\" at the end of a list "
     "to add a doctor or a number once; after that you can pick it for every medication.\r\n"
     "The national drug code is optional: the 10-digit code printed on the package.\r\n"
     "Enter the refills left and the refill-by date (for an over-the-counter medication, the use-by "
     "date).\r\n"
     "Directions, such as \"take with a full glass of water\", show as a details button on the alarm "
     "screen, so you can read them when the dose is due."},

    // ---- Medication notes (tip 41) ----
    {40077,
     "Medication notes\r\n"
     "Write down anything worth remembering about this medication.\r\n"
     "When you stop taking a medication you can keep it on your list for your records: write a note such "
     "as \"stopped by my doctor in March\", then open its dose times, tap the repeat box and choose an end "
     "date. After that day its alarms stop, and the medication stays on the list."},

    // ---- Supply (tip 36) ----
    {40080,
     "Pill supply\r\n"
     "Enter the number of pills you have now, and the pharmacy's phone number and the prescription number "
     "for refills.\r\n"
     "\"Apply\" works out the days of supply: how many days your pills last at the current dose and "
     "schedule. At 5 days or less the number is shown in bold: time to refill.\r\n"
     "The pill count goes down by the dose amount each time a dose is logged as taken.\r\n"
     "Plan your refills ahead: call the pharmacy a few days before you run out, and before holidays and "
     "trips."},

    // ---- Preferences (tip 37) ----
    {40081,
     "Preferences\r\n"
     "Alarm sound: choose the sound the alarms play; it plays once when you choose it.\r\n"
     "Start of day and End of day: tap a time to change it. New dose times are spread over your day.\r\n"
     "Security: tick it and enter a 4-digit PIN to protect your information. The PIN is asked when "
     "Dosanova starts, and again by the reminder before it shows the details of an alarm. To lock the "
     "program again, leave it and start it anew.\r\n"
     "Keep your PIN in a safe place: a forgotten PIN can only be cleared by installing Dosanova again.\r\n"
     "The banner text on the main screen is changed with \"Banner\", behind a password. The banner "
     "password and further alarm sounds come with the installation: ask the person who installed "
     "Dosanova. The password is the installation setting banner_password in Dosanova.ini; further sounds "
     "are .wav files in the sound folder (the setting sound_dir)."},

    // ---- Log list (tip 38) ----
    {40082,
     "The log\r\n"
     "Each line shows the date, the time, the name and a letter:\r\n"
     "Y  taken\r\n"
     "N  not taken: \"No\" was answered at the alarm\r\n"
     "M  missed: the alarm was not answered\r\n"
     "C  corrected: a missed or not-taken dose that was marked as taken later\r\n"
     "The compliance rate at the top counts the entries marked Y or C out of all entries.\r\n"
     "Tap a line to see it in full. Only M and N entries can be corrected, by entering the time at which "
     "the dose was really taken; a Y entry keeps its letter, and a C entry is corrected already."},

    // ---- Welcome (tip 16, first part) ----
    {40083,
     "Welcome to Dosanova\r\n"
     "Dosanova reminds you when a medication or a health task is due, keeps a log of every dose, tracks "
     "your pill supply and keeps your emergency information at hand.\r\n"
     "Please note: Dosanova is a memory aid, not medical advice. Always follow the directions of your "
     "doctor and pharmacist, check every entry you make, and do not rely on the reminder alone for a dose "
     "that must never be missed.\r\n"
     "\r\n"},

    // ---- Log detail (tip 39) ----
    {40084,
     "Log details\r\n"
     "Only entries marked M (missed) or N (not taken) can be corrected: set the time at which the dose was "
     "really taken, and the entry becomes C and the dose is taken off the pill count.\r\n"
     "Choose a reason from the list, or choose \"Edit..\" to add reasons of your own, and write notes if "
     "you wish.\r\n"
     "The compliance rate shown here counts this medication or to-do alone."},

    // ---- Drug Entry (tip 11) ----
    {40085,
     "Entering a medication\r\n"
     "Tap the name line and type the name and the strength, for example Aspirin 81mg, then tap \"Done\".\r\n"
     "The drop-down lists say how the dose is taken: the action word (Take, Give, Apply...), how often, "
     "the unit, and In:, With: and For:. Choose \"Edit..\" at the end of a list to add, rename or remove "
     "its entries.\r\n"
     "Tap the dose amount box to enter the amount on the keypad; it has keys for \u00bd and \u00bc.\r\n"
     "Rx or OTC: a prescription or an over-the-counter medication.\r\n"
     "Routine or PRN: taken at set times, or only as needed.\r\n"
     "Tap the time box to set the dose times and the start date; there the repeat box sets on which days "
     "the medication is taken, and an end date after which its alarms stop.\r\n"
     "\"Supply\" keeps the pill count and shows how many days your pills last. \"More\" keeps the "
     "pharmacy, prescription, doctor, drug code, refills and the directions.\r\n"
     "\r\n"},
    {40086,
     "\"Notes\" keeps free notes about the medication.\r\n"
     "\"Take Now\" records a dose you take outside the alarm. A routine dose can be taken up to one hour "
     "before it is due: you are asked to confirm, the dose is logged and the next dose moves on. A PRN "
     "dose can be taken as often as its daily limit or its hourly interval allows.\r\n"
     "To delete a medication, tap \"Record\" and choose \"Delete Med\", or clear its name and confirm.\r\n"
     "\"Done\" saves the medication and sets its next alarm.\r\n"
     "On the main screen, the medical symbol in the middle opens the welcome text with hints for taking "
     "your medications on time."},

    // ---- The take-now question (tip 12) ----
    {40087,
     "Taking a dose early\r\n"
     "\"Yes\" records the dose as taken now: an entry is added to the log, the pill count goes down by the "
     "dose amount and the next dose moves to the following due time. \"No\" leaves everything as it was.\r\n"
     "A dose counts as on time when it is taken up to one hour early or late, so taking it early does not "
     "upset your schedule. More than one hour early is not allowed.\r\n"
     "The log shows an early dose as taken (Y), with the time it was due and the time you took it.\r\n"
     "In the log you can open the entry to add a reason and notes."},

    // ---- Dose times (tip 13) ----
    {40088,
     "Setting dose times\r\n"
     "Tap a time box to set that alarm time: tap the hour or a minute digit, step it with the arrows and "
     "choose AM or PM. For an hourly medication set the first time, the interval in \"Every:\", and whether "
     "the series stops at midnight (12) or goes on around the clock (24).\r\n"
     "Tap the start date to choose the first day.\r\n"
     "Tap the repeat box to choose how the alarms repeat: daily, weekly, monthly or yearly. Leave the end "
     "date open to repeat without end, or choose the date after which the alarms stop.\r\n"
     "\"Done\" keeps the times; the next dose is then shown on the entry screen, below the time box."},

    // ---- Main screen (tip 14) ----
    {40089,
     "The main screen\r\n"
     "Alarm Mute: tap it to silence the alarms for 1, 2 or 3 hours, to keep them silent (On) or to end "
     "the mute (Off).\r\n"
     "The \"i\" symbol at the top of most screens opens help for that screen; the medical symbol in the "
     "middle of this screen opens the welcome text and hints.\r\n"
     "Meds lists your medications by name: tap one to open it.\r\n"
     "Green dots mark the doses that are due next.\r\n"
     "Schedule shows every dose of a day in time order; step from day to day or go to any date, and add "
     "medications and to-dos.\r\n"
     "Log shows every dose and task taken, not taken or missed, with your compliance rate.\r\n"
     "911 shows your emergency information at a glance.\r\n"
     "\r\n"},
    {40090,
     "The menu\r\n"
     "ToDoToday: today's medications and to-dos together.\r\n"
     "ToDoList: your to-dos, such as checking your blood sugar or filling your pill box.\r\n"
     "Edit 911: enter and change your emergency information.\r\n"
     "Help: this text.\r\n"
     "Report...: a PDF for your doctor or pharmacist with your medications, how well you kept to them and "
     "the log of the last 7, 30 or 90 days or of two dates you choose.\r\n"
     "Save Log As...: save the log as a spreadsheet file or as CSV, wherever you choose.\r\n"
     "Export to Calendar...: save your schedule as a file that your calendar program can import.\r\n"
     "Share DNV Info: beam a short note about Dosanova to another device.\r\n"
     "Beam Log: send the log as a spreadsheet file to another device. If it cannot be sent, the file is "
     "kept and you are told where.\r\n"
     "Beam Meds & ToDos: send all your medications and to-dos to another device running Dosanova.\r\n"
     "About Dosanova: the version.\r\n"
     "Options, Preference...: the alarm sound, the start and end of your day, and the PIN.\r\n"
     "Options, Larger Text and Smaller Text: make the whole window and its text bigger or smaller "
     "(also Ctrl and + or -).\r\n"
     "Exit: close Dosanova. Your alarms still ring."},

    // ---- Day schedule (tip 15) ----
    {40091,
     "The day schedule\r\n"
     "The list shows every dose due on the day in the title, earliest first. Green dots mark the doses "
     "that are due next.\r\n"
     "Alarm Mute silences the alarms for a while, as on the main screen.\r\n"
     "The arrows step a day back or forward; \"GoTo\" jumps to any date.\r\n"
     "\"New Med\" adds a medication and \"New ToDo\" a to-do. A to-do is written to the log only when its "
     "\"Log events\" box is ticked.\r\n"
     "Tap a row to open that medication."},

    // ---- Welcome (tip 16, second and third parts) ----
    {40092,
     "When an alarm goes off\r\n"
     "The alarm shows the medication or task that is due. Take the dose and answer \"Yes\", or answer "
     "\"No\" if you will not take it; both are written to the log.\r\n"
     "When a medication has 5 days of supply or less, its days of supply are shown in bold: refill it "
     "soon.\r\n"
     "The alarm also shows today's list, so you can see what is still to come today.\r\n"
     "If you cannot take the dose right away, choose to be reminded again in 15 or 30 minutes. An alarm "
     "that is not answered rings again every 10 minutes for 30 minutes; after that the dose is logged as "
     "missed.\r\n"
     "\r\n"},
    {40093,
     "Starting Dosanova again\r\n"
     "Your alarms ring whether Dosanova is open or not. To open it again, start Dosanova from your list "
     "of programs.\r\n"
     "\r\n"
     "Hints for taking your pills on time\r\n"
     "- Keep your pills where you see them at the times you take them, out of the reach of children.\r\n"
     "- Use a pill box and fill it once a week; a to-do can remind you.\r\n"
     "- Set the start and end of your day in the preferences, so that new dose times fall into your "
     "waking hours.\r\n"
     "- Refill before you run out: watch the days of supply.\r\n"
     "- Take your medication list to every doctor's visit.\r\n"
     "- Look at the log now and then to see which doses were missed."},

    // ---- 911 view (tip 17) ----
    {40094,
     "Using the 911 view\r\n"
     "In an emergency, show this screen to the paramedic or the doctor: it lists your medical facts at a "
     "glance. List what helps most: your medications, conditions, allergies and special cautions, the "
     "people to call and your doctors.\r\n"
     "Scroll with the scroll bar to read everything.\r\n"
     "Categories marked private are not shown here, and neither are empty ones.\r\n"
     "This view only shows the information; nothing can be changed here.\r\n"
     "\r\n"},
    {40095,
     "Changing the information\r\n"
     "Choose \"Edit 911\" in the menu of the main screen. Tap a category, type its text, tick \"Private\" "
     "to keep it out of this view, and tap \"Done\"."},

    // ---- 911 edit, list of categories (tip 18) ----
    {40096,
     "Your emergency information\r\n"
     "Keep your medical history brief and current: whoever helps you in an emergency has little time to "
     "read. Tap a category to enter or change its text.\r\n"
     "Categories marked private are not shown by the 911 button."},

    // ---- 911 edit, categories 0 to 4 (tips 19 to 23) ----
    {40097,
     "PATIENT INFORMATION\r\n"
     "Enter your full name, date of birth, address, blood type, height and weight and the language you "
     "speak, and your health insurance with its member number."},
    {40098,
     "CURRENT MEDICATIONS\r\n"
     "List every medication you take now, with its strength, the dose and how often you take it. Include "
     "over-the-counter medicines, vitamins and herbal products."},
    {40099,
     "MEDICAL CONDITIONS\r\n"
     "List your conditions, such as diabetes, heart disease, asthma, epilepsy or high blood pressure, and "
     "since when you have had them."},
    {40100,
     "SPECIAL CAUTIONS\r\n"
     "Note what helpers must know before treating you: a pacemaker or an implant, blood thinners, a "
     "do-not-resuscitate order, contact lenses, hearing aids or other special needs."},
    {40101,
     "ALLERGIES\r\n"
     "List every allergy, to medications, foods, latex or insect stings, and the reaction each causes."},

    // ---- Repeat rule (tip 40) ----
    {40102,
     "Repeat\r\n"
     "Choose a repeat for the alarms to work: with \"None\" the item is due on its start date only.\r\n"
     "Day: every day, or every 2, 3 or more days.\r\n"
     "Week: every week or every few weeks, on the weekdays you choose.\r\n"
     "Month: every month or every few months, on the same date (\"Date\") or on the same weekday of the "
     "same week, such as the last Friday (\"Day\").\r\n"
     "Year: once a year, on the same date.\r\n"
     "Choose an end date to stop the alarms after that day, or leave it open."},
};

// Tip id -> its strings, in the order shown.
const std::map<int, std::vector<int>>& tip_table() {
    // Built once, on the first call, as a function-local static initialized by an immediately
    // invoked lambda. Later calls return the same map without rebuilding it, and C++ guarantees
    // that this first initialization runs only once even with concurrent callers.
    static const std::map<int, std::vector<int>> table = [] {
        // The fixed tips, one entry each. A vector lists its strings in display order, so {40089,
        // 40090} shows 40089 first. None of these keys lie in 19..29, so the loops below add the
        // category tips without overwriting anything here.
        std::map<int, std::vector<int>> t = {
            {TIP_DRUG_ENTRY, {40085, 40086}},
            {TIP_TAKE_NOW, {40087}},
            {TIP_DOSE_TIMES, {40088}},
            {TIP_MAIN_HELP, {40089, 40090}},
            {TIP_DAY_SCHEDULE, {40091}},
            {TIP_WELCOME, {40083, 40092, 40093}},
            {TIP_EMERGENCY_VIEW, {40094, 40095}},
            {TIP_EMERGENCY_EDIT, {40096}},
            {TIP_TODO_ENTRY, {40075}},
            {TIP_DRUG_DETAILS, {40076}},
            {TIP_SUPPLY, {40080}},
            {TIP_PREFERENCES, {40081}},
            {TIP_LOG_LIST, {40082}},
            {TIP_LOG_DETAIL, {40084}},
            {TIP_REPEAT_RULE, {40102}},
            {TIP_MED_NOTES, {40077}},
        };
        // Categories 0..4 map one to one onto strings 40097..40101. For example, k = 2 gives tip
        // 19 + 2 = 21 and string 40097 + 2 = 40099, the medical conditions text. Each category tip
        // has exactly one string.
        for (int k = 0; k <= 4; ++k) t[tip_for_emergency_category(k)] = {40097 + k};  // 19..23
        // Categories 5..10 continue onto the lower block 40067..40072, offset by k - 5. For
        // example, k = 7 gives tip 26 and string 40067 + 2 = 40069, the hospital admissions text.
        // k = 10 gives tip 29 and 40072, the last string of that block.
        for (int k = 5; k <= 10; ++k) t[tip_for_emergency_category(k)] = {40067 + k - 5};  // 24..29
        // The finished map holds the 16 fixed tips plus the 11 category tips, 27 ids in all.
        return t;
    }();
    // A reference to the static map, valid for the rest of the program; callers must not hold it
    // past exit.
    return table;
}

}  // namespace

// Linear search of kStrings by number, returning a copy of the literal's text. Only the exact id
// matches; there is no range check, so any number without an entry falls through to the empty
// result.
std::string help_string(int string_id) {
    for (const HelpString& s : kStrings)
        if (s.id == string_id) return s.text;
    // An empty string for an unknown number. When tip_text joins the parts, such an entry adds
    // nothing and causes no error.
    return {};
}

// Looks the id up in the table and copies out its string list; the caller gets its own vector and
// cannot change the table.
std::vector<int> tip_strings(int tip_id) {
    const auto& table = tip_table();
    const auto it = table.find(tip_id);
    // An unknown tip id yields an empty list. Callers such as show_tip then set no text, and
    // tip_text returns "".
    return it == table.end() ? std::vector<int>{} : it->second;
}

// Joins a tip's strings in table order with nothing added between them, so any spacing comes from
// the strings themselves. For tip 16 the result is 40083, then 40092, then 40093; the first two
// end with "\r\n\r\n", which leaves a blank line before the next heading.
std::string tip_text(int tip_id) {
    std::string text;
    // No length limit is applied here. The Tips screen instead cuts only the first string to
    // FIRST_STRING_CHARS, so this text can be longer than what that screen shows for the same tip.
    for (int id : tip_strings(tip_id)) text += help_string(id);
    return text;
}

// Collects the keys of the tip table. Because std::map iterates in key order, the result is
// ascending: 11, 12, ... 41, with 19..29 in sequence and no gaps inside that run.
std::vector<int> tip_ids() {
    std::vector<int> ids;
    // Only the key is used; the string list bound alongside it is ignored.
    for (const auto& [id, strings] : tip_table()) ids.push_back(id);
    return ids;
}

}  // namespace dnv
