#pragma once
// What the add-in object sets up for the user when the word processor connects it: the
// data set and the active contact and company of the previous run, the starter templates
// of a new installation, and the tidying of the user's own Documents folder.

namespace addin {

// Reads "Personal_Work_Mode", "ACTIVE_CONTACT_ID" and "ACTIVE_COMPANY_ID" under
// "Software\Carrow & Tessel\Active" (missing values are written: "No", "0", "1", so a
// first start makes company 1 current when the data set has it).
// Work mode "No" selects the corporate data set (CurrentUserId -1), anything else the
// user's own. A stored id that is not a number, or names no live row of the selected
// data set (another user's, a deleted one), counts as 0: the record stays empty.
void RestoreActiveRecords();

// Deletes the word processor's lock files ("~$" names) left in the user's own
// personal Documents folder. A file that cannot be deleted is left for the next time.
void PurgeOwnerFiles();

// Copies the starter templates from the library's folder: "1.doc" into the corporate
// Templates folder and "2.doc" into the user's own personal Templates folder. A template
// that is already there is kept; a starter that is missing is skipped. Each starter in
// place gets its template row ("Letter", number 1, in the corporate data set; "Fax cover",
// number 2, in the user's own), unless that data set has a row of that number or name, so
// that a fresh installation can make letters at once and its first own template is
// numbered after them.
void InstallStarterTemplates();

}  // namespace addin
