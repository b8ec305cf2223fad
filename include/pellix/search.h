/* The search for recorders on the local network. It needs no login. */
#ifndef PELLIX_SEARCH_H
#define PELLIX_SEARCH_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Asks the multicast group 224.0.0.53 every 500 ms until stopped, and hands every answer to the
 * callback, repeats included. It returns at once, and replaces a search that is running. Gives 2004
 * when UDP port 8054 can't be opened or the library is not running. */
PELLIX_API int PELLIX_CALL Pellix_StartSearchNvr(PellixSearchCallback callback, void* user);

/* Stops the search. Always returns 0. */
PELLIX_API int PELLIX_CALL Pellix_StopSearchNvr(void);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_SEARCH_H */
