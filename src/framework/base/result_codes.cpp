#include "framework/base/result_codes.h"

#include <cerrno>

namespace pellix {

int ErrnoToResultCode(int error) {
  switch (error) {
    case EPERM:
      return PELLIX_ERR_FILE_EPERM;
    case ENOENT:
      return PELLIX_ERR_FILE_ENOENT;
    case EIO:
      return PELLIX_ERR_FILE_EIO;
    case ENXIO:
      return PELLIX_ERR_FILE_ENXIO;
    case ENOEXEC:
      return PELLIX_ERR_FILE_ENOEXEC;
    case EBADF:
      return PELLIX_ERR_FILE_EBADF;
    case ENOMEM:
      return PELLIX_ERR_FILE_ENOMEM;
    case EACCES:
      return PELLIX_ERR_FILE_EACCES;
    case EFAULT:
      return PELLIX_ERR_FILE_EFAULT;
    case EBUSY:
      return PELLIX_ERR_FILE_EBUSY;
    case EFBIG:
      return PELLIX_ERR_FILE_EFBIG;
    case ENOSPC:
      return PELLIX_ERR_FILE_ENOSPC;
    case EROFS:
      return PELLIX_ERR_FILE_EROFS;
    case EDEADLK:
      return PELLIX_ERR_FILE_EDEADLK;
    case ENAMETOOLONG:
      return PELLIX_ERR_FILE_ENAMETOOLONG;
    case EILSEQ:
      return PELLIX_ERR_FILE_EILSEQ;
    case EEXIST:
      return PELLIX_ERR_FILE_EEXIST;
#ifdef STRUNCATE  // Not every C runtime has it.
    case STRUNCATE:
      return PELLIX_ERR_FILE_STRUNCATE;
#endif
    default:
      return 0;
  }
}

}  // namespace pellix
