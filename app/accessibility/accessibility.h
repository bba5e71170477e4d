#pragma once

namespace qingyou {

// Gives the program's own controls what assistive technology needs to name
// and work them (the mode link, the result list and its lines, the spoken
// announcements), and keeps windows no one can see out of what it reads. Call right after the
// application is made, before anything asks for an accessible interface;
// calling again changes nothing.
void InstallAccessibility();

}  // namespace qingyou
