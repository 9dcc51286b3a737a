/* The bridge's entry in the calling form of a perl extension subroutine: the loader
 * installs it as main::run and calls it without arguments. It serves until the end of
 * standard input and then returns to perl, which ends the process. */
#include "EXTERN.h"
#include "perl.h"
#include "XSUB.h"

extern void orrinvel_media_bridge_serve(void);

XS_EXTERNAL(orrinvel_media_bridge);
XS_EXTERNAL(orrinvel_media_bridge) {
    dXSARGS;
    PERL_UNUSED_VAR(cv);
    PERL_UNUSED_VAR(items);
    orrinvel_media_bridge_serve();
    XSRETURN_EMPTY;
}
