/*
 * Runs the web site button's handler directly and returns the dialog's own controls by reference,
 * so the dialog must outlive them. frmConfig has to befriend this struct for its private members
 * to be reachable.
 */
#pragma once
// Lets tests reach the settings dialog's private handlers and controls.

#include "config/frmConfig.h"

namespace ondessa {

struct ConfigTestAccess {
    static void clickWebSite(frmConfig& dialog) { dialog.Command2_Click(); }
    static forms::CommandButton& webSiteButton(frmConfig& dialog) { return dialog.Command2; }
    static forms::CommandButton& okButton(frmConfig& dialog) { return dialog.Command1; }
    static forms::Label& banner(frmConfig& dialog) { return dialog.Label1; }
    static forms::Label& titleLine(frmConfig& dialog, int index) { return dialog.lblLabels(index); }
    static forms::PictureBox& tileBox(frmConfig& dialog) { return dialog.Picture1; }
};

} // namespace ondessa
