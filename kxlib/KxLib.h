/*
 * KxLib - device-access library for the Tavo Interface family.
 *
 * A flat C interface: every function returns a 32-bit result code (0 = success,
 * otherwise one of the KXLIB_ERR_ / KXLIB_INFO_ / KXLIB_FIRMWARE_ codes below, or
 * a system error value handed on from the USB driver), except the accessors,
 * which return a value with a documented "none" value.  Texts are 8-bit,
 * zero-terminated, Windows-1252.
 *
 * Threads: commands, opens and downloads for different boxes run side by
 * side, from threads of one process as from several processes; a box reached
 * by radio shares the wire of its VU Vede Vazi, so the boxes behind one link
 * take turns.  Calls for one box take turns.  CloseAllKxDevices, CloseKxLib and
 * InitKxUsbDeviceList wait until the commands that run have ended.
 */
#ifndef KXLIB_KXLIB_H
#define KXLIB_KXLIB_H

#include <stdint.h>

#if defined(KXLIB_BUILDING)
#define KXLIB_API __attribute__((visibility("default")))
#else
#define KXLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque device handle: the address of a device slot; NULL means none. */
typedef struct KxDeviceSlot* KxDeviceHandle;

/* USB driver operations, see KxUsbDriver.h. */
typedef struct KxUsbDriverOps KxUsbDriverOps;

/* Device type codes (GetKxDeviceTyp). */
#define KX_LUMIC_IF             10u
#define KX_LUMIC_IF_SLAVE       20u
#define KX_TAVO_IF_LIM          50u
#define KX_TAVO_IF_USB          60u
#define KX_TAVO_IF_COM          70u
#define KX_TAVO_IF_OVER_RF      80u
#define KX_TAVO_IO_EXTENSION    90u
#define KX_TAVO_RF_DATA_LINK   110u

/* Link kinds of a device slot. */
#define KX_LINK_COM              1u
#define KX_LINK_USB             50u

/* Memory blocks / program numbers. */
#define KX_MEM_FLASH1            0u
#define KX_MEM_FLASH2            1u
#define KX_MEM_RAM               2u

/* Download modes (DownloadKxProgram). */
#define KX_DOWNLOAD_STORE            1u
#define KX_DOWNLOAD_STORE_AND_START  2u
/* The library's two service modes; like every mode only their low 8 bits
 * reach the box. */
#define KX_DOWNLOAD_SERVICE_1        0x4B580021u
#define KX_DOWNLOAD_SERVICE_2        0x4B580022u

/* Sizes of the command buffers. */
#define KX_MEMORY_LAYOUT_SIZE   30u
#define KX_PROGRAM_NAME_SIZE    80u
#define KX_MEMORY_DATA_SIZE     64u
/* Addition: a download goes in blocks of this many bytes (the last one
 * padded), as the progress of DownloadKxProgramEx counts them. */
#define KX_DOWNLOAD_BLOCK_SIZE  128u

/* Library version 1.61: major in bits 8..15, minor in bits 0..7. */
#define KXLIB_VERSION          317u

/* Result codes. */
#define KXLIB_ERR_SUCCESS                            0x00000000U
#define KXLIB_ERR_CRC                                0xE0000001U
#define KXLIB_ERR_BTSTUFF                            0xE0000002U
#define KXLIB_ERR_DATA_TOGGLE_MISMATCH               0xE0000003U
#define KXLIB_ERR_STALL_PID                          0xE0000004U
#define KXLIB_ERR_DEV_NOT_RESPONDING                 0xE0000005U
#define KXLIB_ERR_PID_CHECK_FAILURE                  0xE0000006U
#define KXLIB_ERR_UNEXPECTED_PID                     0xE0000007U
#define KXLIB_ERR_DATA_OVERRUN                       0xE0000008U
#define KXLIB_ERR_DATA_UNDERRUN                      0xE0000009U
#define KXLIB_ERR_RESERVED1                          0xE000000AU
#define KXLIB_ERR_RESERVED2                          0xE000000BU
#define KXLIB_ERR_BUFFER_OVERRUN                     0xE000000CU
#define KXLIB_ERR_BUFFER_UNDERRUN                    0xE000000DU
#define KXLIB_ERR_NOT_ACCESSED                       0xE000000FU
#define KXLIB_ERR_FIFO                               0xE0000010U
#define KXLIB_ERR_XACT_ERROR                         0xE0000011U
#define KXLIB_ERR_BABBLE_DETECTED                    0xE0000012U
#define KXLIB_ERR_DATA_BUFFER_ERROR                  0xE0000013U
#define KXLIB_ERR_ENDPOINT_HALTED                    0xE0000030U
#define KXLIB_ERR_NO_MEMORY                          0xE0000100U
#define KXLIB_ERR_INVALID_URB_FUNCTION               0xE0000200U
#define KXLIB_ERR_INVALID_PARAMETER                  0xE0000300U
#define KXLIB_ERR_ERROR_BUSY                         0xE0000400U
#define KXLIB_ERR_INVALID_PIPE_HANDLE                0xE0000600U
#define KXLIB_ERR_NO_BANDWIDTH                       0xE0000700U
#define KXLIB_ERR_INTERNAL_HC_ERROR                  0xE0000800U
#define KXLIB_ERR_ERROR_SHORT_TRANSFER               0xE0000900U
#define KXLIB_ERR_BAD_START_FRAME                    0xE0000A00U
#define KXLIB_ERR_ISOCH_REQUEST_FAILED               0xE0000B00U
#define KXLIB_ERR_FRAME_CONTROL_OWNED                0xE0000C00U
#define KXLIB_ERR_FRAME_CONTROL_NOT_OWNED            0xE0000D00U
#define KXLIB_ERR_NOT_SUPPORTED                      0xE0000E00U
#define KXLIB_ERR_INVALID_CONFIGURATION_DESCRIPTOR   0xE0000F00U
#define KXLIB_ERR_FAILED                             0xE0001000U
#define KXLIB_ERR_INVALID_INBUFFER                   0xE0001001U
#define KXLIB_ERR_INVALID_OUTBUFFER                  0xE0001002U
#define KXLIB_ERR_OUT_OF_MEMORY                      0xE0001003U
#define KXLIB_ERR_PENDING_REQUESTS                   0xE0001004U
#define KXLIB_ERR_ALREADY_CONFIGURED                 0xE0001005U
#define KXLIB_ERR_NOT_CONFIGURED                     0xE0001006U
#define KXLIB_ERR_OPEN_PIPES                         0xE0001007U
#define KXLIB_ERR_ALREADY_BOUND                      0xE0001008U
#define KXLIB_ERR_NOT_BOUND                          0xE0001009U
#define KXLIB_ERR_DEVICE_NOT_PRESENT                 0xE000100AU
#define KXLIB_ERR_CONTROL_NOT_SUPPORTED              0xE000100BU
#define KXLIB_ERR_TIMEOUT                            0xE000100CU
#define KXLIB_ERR_INVALID_RECIPIENT                  0xE000100DU
#define KXLIB_ERR_INVALID_TYPE                       0xE000100EU
#define KXLIB_ERR_INVALID_IOCTL                      0xE000100FU
#define KXLIB_ERR_INVALID_DIRECTION                  0xE0001010U
#define KXLIB_ERR_TOO_MUCH_ISO_PACKETS               0xE0001011U
#define KXLIB_ERR_POOL_EMPTY                         0xE0001012U
#define KXLIB_ERR_PIPE_NOT_FOUND                     0xE0001013U
#define KXLIB_ERR_INVALID_ISO_PACKET                 0xE0001014U
#define KXLIB_ERR_OUT_OF_ADDRESS_SPACE               0xE0001015U
#define KXLIB_ERR_INTERFACE_NOT_FOUND                0xE0001016U
#define KXLIB_ERR_INVALID_DEVICE_STATE               0xE0001017U
#define KXLIB_ERR_INVALID_PARAM                      0xE0001018U
#define KXLIB_ERR_INVALID_POWER_STATE                0xE000101AU
#define KXLIB_ERR_POWER_DOWN                         0xE000101BU
#define KXLIB_ERR_VERSION_MISMATCH                   0xE000101CU
#define KXLIB_ERR_SET_CONFIGURATION_FAILED           0xE000101DU
#define KXLIB_ERR_VID_RESTRICTION                    0xE0001080U
#define KXLIB_ERR_ISO_RESTRICTION                    0xE0001081U
#define KXLIB_ERR_BULK_RESTRICTION                   0xE0001082U
#define KXLIB_ERR_EP0_RESTRICTION                    0xE0001083U
#define KXLIB_ERR_PIPE_RESTRICTION                   0xE0001084U
#define KXLIB_ERR_PIPE_SIZE_RESTRICTION              0xE0001085U
#define KXLIB_ERR_CONTROL_RESTRICTION                0xE0001086U
#define KXLIB_ERR_INTERRUPT_RESTRICTION              0xE0001087U
#define KXLIB_ERR_DEVICE_NOT_FOUND                   0xE0001100U
#define KXLIB_ERR_SOME_DEVICES_ARE_OPEN              0xE0001101U
#define KXLIB_ERR_DEVICE_IS_OPEN                     0xE0001102U
#define KXLIB_ERR_DEVICE_NOT_OPEN                    0xE0001103U
#define KXLIB_ERR_NO_SUCH_DEVICE_INSTANCE            0xE0001104U
#define KXLIB_ERR_INVALID_FUNCTION_PARAM             0xE0001105U
#define KXLIB_ERR_DESTROY_DEVICE_LIST                0xE0001106U
#define KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS          0xE0001107U
#define KXLIB_ERR_CLOSE_DEVICE                       0xE0001108U
#define KXLIB_ERR_DEVICE_NOT_SUPPORTET               0xE0001281U
#define KXLIB_ERR_WRONG_DEVICE_NUMBER                0xE0001282U
#define KXLIB_ERR_UNKNOWN_DEVICE_HANDLE              0xE0001283U
#define KXLIB_ERR_WRONG_USB_HANDLE                   0xE0001284U
#define KXLIB_ERR_WRONG_PATHNAME                     0xE0001285U
#define KXLIB_ERR_LIB_IS_INITIALIZED                 0xE0001286U
#define KXLIB_ERR_LIB_IS_NOT_INITIALIZED             0xE0001287U
#define KXLIB_ERR_SERIAL_NR_UNKNOWN                  0xE0001288U
#define KXLIB_ERR_POWER_TOO_LOW                      0xE0001289U
#define KXLIB_ERR_WRONG_RETURN_VALUE                 0xE000128AU
#define KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED     0xE000128BU
#define KXLIB_ERR_USB_MUT0                           0xE0001290U
#define KXLIB_ERR_USB_MUT1                           0xE0001291U
#define KXLIB_ERR_USB_MUT2                           0xE0001292U
#define KXLIB_ERR_USB_MUT3                           0xE0001293U
#define KXLIB_ERR_USB_DEVICE_IS_IN_USE               0xE0001295U
#define KXLIB_ERR_THREAD_NOT_STARTABLE               0xE00012A0U
#define KXLIB_ERR_THREAD_NOT_STARTABLE_X1            0xE00012A1U
#define KXLIB_ERR_THREAD_NOT_STARTABLE_X2            0xE00012A2U
#define KXLIB_ERR_THREAD_NOT_STARTABLE_X3            0xE00012A3U
#define KXLIB_ERR_OTHER_THREAD_FOR_SAME_DEVICE_IS_RUN 0xE00012A4U
#define KXLIB_ERR_THREAD_IS_RUNNING                  0xE00012A5U
#define KXLIB_ERR_THREAD_NOT_RUNNING                 0xE00012A6U
#define KXLIB_ERR_THREAD_X1                          0xE00012A7U
#define KXLIB_ERR_THREAD_X2                          0xE00012A8U
#define KXLIB_ERR_THREAD_WRITE_USB                   0xE00012A9U
#define KXLIB_ERR_THREAD_READ_USB                    0xE00012AAU
#define KXLIB_ERR_THREAD_IS_NORMAL_STOPPED           0xE00012ABU
#define KXLIB_ERR_THREAD_WAIT_TIMEOUT                0xE00012ACU
#define KXLIB_ERR_THREAD_WRITE_COM                   0xE00012ADU
#define KXLIB_ERR_THREAD_READ_COM                    0xE00012AEU
#define KXLIB_ERR_DOWNLOAD                           0xE00012C0U
#define KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER           0xE00012C1U
#define KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK           0xE00012C2U
#define KXLIB_ERR_DOWNLOAD_DATA_SIZE_IS_NULL         0xE00012C3U
#define KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG         0xE00012C4U
#define KXLIB_ERR_DOWNLOAD_DATA_SIZE                 0xE00012C5U
#define KXLIB_ERR_DOWNLOAD_ERASE                     0xE00012C6U
#define KXLIB_ERR_DOWNLOAD_F5                        0xE00012C7U
#define KXLIB_ERR_DOWNLOAD_PROG_SNF1                 0xE00012C8U
#define KXLIB_ERR_DOWNLOAD_PROG_SNF2                 0xE00012C9U
#define KXLIB_ERR_DOWNLOAD_BLOCK                     0xE00012CAU
#define KXLIB_ERR_DOWNLOAD_BLOCK_NR                  0xE00012CBU
#define KXLIB_ERR_DOWNLOAD_CRC                       0xE00012CDU
#define KXLIB_ERR_IF_NO_PROGRAM                      0xE00012E0U
#define KXLIB_ERR_IF_PROGRAM_IS_RUNNING              0xE00012E1U
#define KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING           0xE00012E2U
#define KXLIB_ERR_IF_WRONG_PROG_NUMBER               0xE00012E3U
#define KXLIB_ERR_IF_BUFFER_TOO_SMALL                0xE00012E4U
#define KXLIB_ERR_IF_MEM_ADDRESS                     0xE00012E5U
#define KXLIB_ERR_IF_MEM_VERIFY                      0xE00012E6U
#define KXLIB_ERR_IF_NOT_SUPPORTET_MODUS             0xE00012E7U
#define KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT            0xE00012E8U
#define KXLIB_ERR_FUNCTION_OVER_RF_NOT_ALLOWED       0xE00012E9U
#define KXLIB_INFO_PROGRAM_0_IS_RUNNING              0xE0001600U
#define KXLIB_INFO_PROGRAM_1_IS_RUNNING              0xE0001601U
#define KXLIB_INFO_PROGRAM_2_IS_RUNNING              0xE0001602U
#define KXLIB_INFO_ONLINE_MODUS                      0xE0001620U
#define KXLIB_FIRMWARE_UPDATE_FILE_WRONG_0           0xE0001800U
#define KXLIB_FIRMWARE_UPDATE_CRC                    0xE0001801U
#define KXLIB_FIRMWARE_UPDATE_FILE_OLD               0xE0001802U
#define KXLIB_FIRMWARE_UPDATE_FILE_WRONG_1           0xE0001803U
#define KXLIB_ERR_PORT_NUMBER                        0xE0001900U
#define KXLIB_ERR_WRONG_PORT                         0xE0001901U
#define KXLIB_ERR_PORT_NUMBER_IS_NULL                0xE0001902U
#define KXLIB_ERR_TYP                                0xE0001903U
#define KXLIB_ERR_PORT_NOT_FOUND                     0xE0001904U
#define KXLIB_ERR_ACCESS_DENIED                      0xE0001905U
#define KXLIB_ERR_OPEN_COM                           0xE0001906U
#define KXLIB_ERR_CLOSE_COM                          0xE0001907U
#define KXLIB_ERR_INIT_COM                           0xE0001908U
#define KXLIB_ERR_INIT_COM_TIMEOUT                   0xE0001909U
#define KXLIB_ERR_WRITE_COM                          0xE000190AU
#define KXLIB_ERR_READ_COM                           0xE000190BU
#define KXLIB_ERR_READ_COM_NUMBER                    0xE000190CU
#define KXLIB_ERR_READ_COM_NOTHING                   0xE000190DU
#define KXLIB_ERR_RF_NOT_INSTALLED                   0xE0001A00U
#define KXLIB_ERR_RF_WRONG_CHANNEL                   0xE0001A01U
#define KXLIB_ERR_RF_WRONG_SUB_CHANNEL               0xE0001A02U
#define KXLIB_ERR_RF_NO_CONNECTION                   0xE0001A03U
#define KXLIB_ERR_RF_NO_CONNECTION_A                 0xE0001A04U
#define KXLIB_ERR_RF_NO_CONNECTION_B                 0xE0001A05U
#define KXLIB_ERR_RF_NO_CONNECTION_C                 0xE0001A06U
#define KXLIB_ERR_RF_TIMEOUT_1                       0xE0001A08U
#define KXLIB_ERR_RF_TIMEOUT_2                       0xE0001A09U
#define KXLIB_ERR_RF_FW_OLD1                         0xE0001A0AU
#define KXLIB_ERR_RF_INTERNAL_1                      0xE0001A0DU
#define KXLIB_ERR_RF_NO_INTERFACE_MODULE_FOUND       0xE0001A0EU
#define KXLIB_ERR_DLL_NOT_LOADABLE                   0xE0001B00U
#define KXLIB_ERR_DLL_FUNCTION_ERROR                 0xE0001B01U
#define KXLIB_ERR_MSG_HWID_WRONG                     0xE0001C00U
#define KXLIB_ERR_MSG_BUFFER_FULL_TIMEOUT            0xE0001C01U
#define KXLIB_ERR_UNKNOWN_OPTION_VALUE               0xE0001D00U
#define KXLIB_ERR_INTERFACE_00                       0xE0001F00U
#define KXLIB_ERR_INTERFACE_01                       0xE0001F01U
#define KXLIB_ERR_INTERFACE_02                       0xE0001F02U
#define KXLIB_ERR_INTERFACE_03                       0xE0001F03U
#define KXLIB_ERR_INTERFACE_04                       0xE0001F04U
#define KXLIB_ERR_INTERFACE_05                       0xE0001F05U
#define KXLIB_ERR_INTERFACE_06                       0xE0001F06U
#define KXLIB_ERR_INTERFACE_07                       0xE0001F07U
#define KXLIB_ERR_INTERFACE_08                       0xE0001F08U
#define KXLIB_ERR_INTERFACE_09                       0xE0001F09U
#define KXLIB_ERR_INTERFACE_0A                       0xE0001F0AU
#define KXLIB_ERR_INTERFACE_0B                       0xE0001F0BU
#define KXLIB_ERR_INTERFACE_0C                       0xE0001F0CU
#define KXLIB_ERR_INTERFACE_0D                       0xE0001F0DU
#define KXLIB_ERR_INTERFACE_0E                       0xE0001F0EU
#define KXLIB_ERR_INTERFACE_0F                       0xE0001F0FU
#define KXLIB_ERR_INTERFACE_D0                       0xE0001FD0U
#define KXLIB_ERR_INTERFACE_D1                       0xE0001FD1U
#define KXLIB_ERR_INTERFACE_D2                       0xE0001FD2U
#define KXLIB_ERR_INTERFACE_D3                       0xE0001FD3U
#define KXLIB_ERR_INTERFACE_D4                       0xE0001FD4U
#define KXLIB_ERR_INTERFACE_D5                       0xE0001FD5U
#define KXLIB_ERR_INTERFACE_D6                       0xE0001FD6U
#define KXLIB_ERR_INTERFACE_D7                       0xE0001FD7U
#define KXLIB_ERR_INTERFACE_D8                       0xE0001FD8U
#define KXLIB_ERR_INTERFACE_D9                       0xE0001FD9U
#define KXLIB_ERR_INTERFACE_DA                       0xE0001FDAU
#define KXLIB_ERR_INTERFACE_DB                       0xE0001FDBU
#define KXLIB_ERR_INTERFACE_DC                       0xE0001FDCU
#define KXLIB_ERR_INTERFACE_DD                       0xE0001FDDU
#define KXLIB_ERR_INTERFACE_DE                       0xE0001FDEU
#define KXLIB_ERR_INTERFACE_DF                       0xE0001FDFU
#define KXLIB_ERR_INTERFACE_E0                       0xE0001FE0U
#define KXLIB_ERR_INTERFACE_E1                       0xE0001FE1U
#define KXLIB_ERR_INTERFACE_E2                       0xE0001FE2U
#define KXLIB_ERR_INTERFACE_E3                       0xE0001FE3U
#define KXLIB_ERR_INTERFACE_E4                       0xE0001FE4U
#define KXLIB_ERR_INTERFACE_E5                       0xE0001FE5U
#define KXLIB_ERR_INTERFACE_E6                       0xE0001FE6U
#define KXLIB_ERR_INTERFACE_E7                       0xE0001FE7U
#define KXLIB_ERR_INTERFACE_E8                       0xE0001FE8U
#define KXLIB_ERR_INTERFACE_E9                       0xE0001FE9U
#define KXLIB_ERR_INTERFACE_EA                       0xE0001FEAU
#define KXLIB_ERR_INTERFACE_EB                       0xE0001FEBU
#define KXLIB_ERR_INTERFACE_EC                       0xE0001FECU
#define KXLIB_ERR_INTERFACE_ED                       0xE0001FEDU
#define KXLIB_ERR_INTERFACE_EE                       0xE0001FEEU
#define KXLIB_ERR_INTERFACE_EF                       0xE0001FEFU
#define KXLIB_ERR_INTERFACE_F0                       0xE0001FF0U
#define KXLIB_ERR_INTERFACE_F1                       0xE0001FF1U
#define KXLIB_ERR_INTERFACE_F2                       0xE0001FF2U
#define KXLIB_ERR_INTERFACE_F3                       0xE0001FF3U
#define KXLIB_ERR_INTERFACE_F4                       0xE0001FF4U
#define KXLIB_ERR_INTERFACE_F5                       0xE0001FF5U
#define KXLIB_ERR_INTERFACE_F6                       0xE0001FF6U
#define KXLIB_ERR_INTERFACE_F7                       0xE0001FF7U
#define KXLIB_ERR_INTERFACE_F8                       0xE0001FF8U
#define KXLIB_ERR_INTERFACE_F9                       0xE0001FF9U
#define KXLIB_ERR_INTERFACE_FA                       0xE0001FFAU
#define KXLIB_ERR_INTERFACE_FB                       0xE0001FFBU
#define KXLIB_ERR_INTERFACE_FC                       0xE0001FFCU
#define KXLIB_ERR_INTERFACE_FD                       0xE0001FFDU
#define KXLIB_ERR_INTERFACE_FE                       0xE0001FFEU
#define KXLIB_ERR_INTERFACE_FF                       0xE0001FFFU
#define KXLIB_ERR_SET_CONFIG_FAILED                  0xE0002000U
#define KXLIB_ERR_USBD_BUFFER_TOO_SMALL              0xE0003000U
#define KXLIB_ERR_USBD_INTERFACE_NOT_FOUND           0xE0004000U
#define KXLIB_ERR_INVALID_PIPE_FLAGS                 0xE0005000U
#define KXLIB_ERR_USBD_TIMEOUT                       0xE0006000U
#define KXLIB_ERR_DEVICE_GONE                        0xE0007000U
#define KXLIB_ERR_STATUS_NOT_MAPPED                  0xE0008000U
#define KXLIB_ERR_CANCELED                           0xE0010000U
#define KXLIB_ERR_ISO_NOT_ACCESSED_BY_HW             0xE0020000U
#define KXLIB_ERR_ISO_TD_ERROR                       0xE0030000U
#define KXLIB_ERR_ISO_NA_LATE_USBPORT                0xE0040000U
#define KXLIB_ERR_ISO_NOT_ACCESSED_LATE              0xE0050000U
#define KXLIB_ERR_INSUFFICIENT_RESOURCES             0xE8001000U

/* Library frame. */
KXLIB_API uint32_t GetKxLibVersion(void);
KXLIB_API uint32_t InitKxLib(void);
KXLIB_API uint32_t CloseKxLib(void);
KXLIB_API uint32_t IsKxLibInit(void);
KXLIB_API uint32_t GetKxUsbDeviceCount(void);
/* Addition: the number of USB devices that the last InitKxUsbDeviceList found
 * but was not allowed to open (the system refused this user access, as to a
 * box without a udev rule).  Like any device the listing cannot open they
 * take no slot and are not in the count above.  0 before the first listing
 * and without USB support. */
KXLIB_API uint32_t GetKxUsbRefusedCount(void);
/* Addition: the vendor and product id of refused device `index` (0 to
 * GetKxUsbRefusedCount() - 1, the first 80 of them) of the last listing, as
 * the system tells them without opening the device, for a udev rule that
 * opens it to the user: 0; KXLIB_ERR_WRONG_DEVICE_NUMBER for another index;
 * KXLIB_ERR_NOT_SUPPORTED when the driver cannot tell;
 * KXLIB_ERR_INVALID_PARAM for a NULL pointer;
 * KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED, KXLIB_ERR_LIB_IS_NOT_INITIALIZED. */
KXLIB_API uint32_t GetKxUsbRefusedIds(uint32_t index, uint16_t* vendorId, uint16_t* productId);
KXLIB_API KxDeviceHandle GetKxUsbDeviceHandle(uint32_t index);
KXLIB_API uint32_t CloseAllKxDevices(void);
/* Addition: closes one device as CloseAllKxDevices closes each, once the
 * command that runs on it has ended; the others stay open.  A box reached by
 * radio shares its VU Vede Vazi's lock with the other boxes behind it: close
 * one before opening the next.  0; KXLIB_ERR_PORT_NUMBER_IS_NULL when it is not
 * open; KXLIB_ERR_UNKNOWN_DEVICE_HANDLE; KXLIB_ERR_LIB_IS_NOT_INITIALIZED; a
 * failure of the close as CloseAllKxDevices reports it. */
KXLIB_API uint32_t CloseKxSingleDevice(KxDeviceHandle handle);

/* Slot accessors: texts point into the slot, valid until the next USB listing
 * or CloseKxLib; NULL (or 0) for an invalid handle.  GetKxDeviceTyp answers
 * KXLIB_ERR_UNKNOWN_DEVICE_HANDLE for an invalid handle (every type is < 1000). */
KXLIB_API uint32_t GetKxDeviceTyp(KxDeviceHandle handle);
KXLIB_API const char* GetKxSerialNumberText(KxDeviceHandle handle);
KXLIB_API const char* GetKxFirmwareText(KxDeviceHandle handle);
KXLIB_API uint32_t GetKxFirmware(KxDeviceHandle handle);
KXLIB_API const char* GetKxDeviceName(KxDeviceHandle handle);

/* Result codes: mode 0 gives the code's name, any other mode its text. Never NULL. */
KXLIB_API const char* GetKxErrorString(uint32_t code, uint32_t mode);
/* Addition: the codes of the library's code table, in ascending order, so
 * that bindings to other languages take names and texts from the library
 * instead of copying them.  Copies up to capacity codes into codes (may be
 * NULL when capacity is 0) and returns the number of rows in the table. */
KXLIB_API uint32_t GetKxErrorCodes(uint32_t* codes, uint32_t capacity);

/* Serial link: port 1..4, deviceType 10, 20, 50 or 70. */
KXLIB_API KxDeviceHandle OpenKxCommDevice(uint32_t port, uint32_t deviceType,
                                          uint32_t commParam, uint32_t* errorOut);

/* USB discovery and opening.  The listed devices are the handles 0 to
 * GetKxUsbDeviceCount() - 1; a device that cannot be opened is left out. */
KXLIB_API uint32_t InitKxUsbDeviceList(void);
KXLIB_API uint32_t OpenKxUsbDevice(KxDeviceHandle handle);
/* Addition: brings the USB list up to date while boxes stay open and work,
 * for a program that serves boxes as they come and go.  InitKxUsbDeviceList
 * closes every USB device and rewrites every slot; this touches no slot of a
 * device still present, open or not: it keeps its index and handle.  The
 * slot of a device that is gone is freed once it is closed and no command
 * uses it (its handle is then invalid).  A device plugged in since is listed
 * in a free slot as InitKxUsbDeviceList lists it (a VU Vede Vazi with the
 * interfaces its radio scan finds in the slots after it).  The handles listed
 * now go to added[0 .. capacity - 1], their number to *addedCount (either may
 * be NULL; all are listed whatever the capacity).  The list may then have
 * gaps: GetKxUsbDeviceCount() is one more than the highest listed index, and
 * GetKxUsbDeviceHandle answers NULL for a free slot below it.  Results: 0;
 * KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED; KXLIB_ERR_DEVICE_NOT_FOUND when the
 * driver gives no list of present devices. */
KXLIB_API uint32_t UpdateKxUsbDeviceList(KxDeviceHandle* added, uint32_t capacity, uint32_t* addedCount);

/* Addition: waits until USB devices were plugged in or pulled out, so that a
 * caller lists again only then.  *changeCount holds the count the caller last
 * saw (0 at first).  Returns 0 at once when the library's count of such
 * changes differs from it, else as soon as it changes, and stores the new
 * count; KXLIB_ERR_TIMEOUT when timeoutMs passed without a change;
 * KXLIB_ERR_NOT_SUPPORTED when the bound driver cannot tell (then list again
 * from time to time); KXLIB_ERR_INVALID_PARAM for a NULL changeCount;
 * KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED without USB;
 * KXLIB_ERR_LIB_IS_NOT_INITIALIZED before InitKxLib.  Changes count from the
 * first listing or the first call of this function, whichever comes first.
 * Takes no library lock: a watcher thread may wait while another thread
 * downloads, and CloseKxLib wakes it (answering
 * KXLIB_ERR_LIB_IS_NOT_INITIALIZED).  Remember that InitKxUsbDeviceList
 * closes every open USB device: do not list again while a box is open that
 * you want to keep; ask GetKxUsbDevicePresent about it instead. */
KXLIB_API uint32_t WaitKxUsbChange(uint32_t* changeCount, uint32_t timeoutMs);

/* Addition: the vendor and product id of a listed USB device, from its device
 * descriptor (for a Tavo Interface reached by radio, its VU Vede Vazi's), as
 * a udev rule names the device: 0; KXLIB_ERR_DEVICE_NOT_SUPPORTET for a
 * serial device; KXLIB_ERR_INVALID_PARAM for a NULL pointer; the handle
 * errors of the other operations. */
KXLIB_API uint32_t GetKxUsbDeviceIds(KxDeviceHandle handle, uint16_t* vendorId, uint16_t* productId);

/* Addition: whether a listed USB device is still plugged in, told without an
 * exchange with the device: for a Tavo Interface reached by radio, whether
 * its VU Vede Vazi is.  0 when it is there; KXLIB_ERR_DEVICE_NOT_PRESENT when
 * it is gone (an open device then counts as no longer connected; close it);
 * KXLIB_ERR_DEVICE_NOT_SUPPORTET for a serial device; KXLIB_ERR_NOT_SUPPORTED
 * when the bound driver cannot tell; KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED,
 * KXLIB_ERR_UNKNOWN_DEVICE_HANDLE, KXLIB_ERR_LIB_IS_NOT_INITIALIZED as the
 * other operations on a handle.  A command running on the device ends first. */
KXLIB_API uint32_t GetKxUsbDevicePresent(KxDeviceHandle handle);

/* Commands of the box. */
KXLIB_API uint32_t GetKxMemoryLayout(KxDeviceHandle handle, uint8_t* buffer, uint32_t bufferSize);
KXLIB_API uint32_t StartKxProgram(KxDeviceHandle handle, uint32_t program);
KXLIB_API uint32_t StopKxProgram(KxDeviceHandle handle);
KXLIB_API uint32_t GetKxProgramName(KxDeviceHandle handle, uint32_t program,
                                    uint32_t bufferSize, char* buffer);
KXLIB_API uint32_t GetKxMemoryData(KxDeviceHandle handle, uint8_t* buffer,
                                   uint32_t bufferSize, uint32_t address);
/* Addition: WriteKxMemoryData refuses a value above 0xFF with
 * KXLIB_ERR_INVALID_PARAM (after the address check) and writes nothing. */
KXLIB_API uint32_t WriteKxMemoryData(KxDeviceHandle handle, uint32_t value, uint32_t address);
KXLIB_API uint32_t GetKxSerialNr(KxDeviceHandle handle);

/* Program download into memory block 0..2. */
KXLIB_API uint32_t DownloadKxProgram(KxDeviceHandle handle, uint32_t memoryBlock,
                                     const uint8_t* data, uint32_t size, uint32_t mode,
                                     const char* name, uint32_t nameLength);

/* Download progress: called with done = 0 once the box has taken the download
 * start, then after each data block it accepted (done counts blocks of total,
 * total = size / KX_DOWNLOAD_BLOCK_SIZE rounded up).  It runs on the caller's thread while the
 * download holds its box (not the library lock): other threads meanwhile work with other boxes.
 * It may call the accessors and GetKxErrorString; a command, open, close or listing called from
 * inside it answers KXLIB_ERR_THREAD_IS_RUNNING.  A non-zero return stops the
 * download after the current block: DownloadKxProgramEx then returns
 * KXLIB_ERR_CANCELED, the library and the device stay usable, and the memory
 * block holds no valid program (tell the user).  A non-zero return for the
 * last block is too late and is ignored. */
typedef int (*KxProgressFn)(void* context, uint32_t done, uint32_t total);

/* DownloadKxProgram with progress reports; progress may be NULL. */
KXLIB_API uint32_t DownloadKxProgramEx(KxDeviceHandle handle, uint32_t memoryBlock,
                                       const uint8_t* data, uint32_t size, uint32_t mode,
                                       const char* name, uint32_t nameLength,
                                       KxProgressFn progress, void* context);

/* Chooses the USB driver that the next InitKxLib binds (NULL: the default
 * choice).  Returns KXLIB_ERR_LIB_IS_INITIALIZED while the library is
 * initialised, else 0.  The table must stay valid until CloseKxLib, which
 * forgets it: an InitKxLib after CloseKxLib binds the default choice unless
 * KxSetUsbDriver chose a table again. */
KXLIB_API uint32_t KxSetUsbDriver(const KxUsbDriverOps* ops);

/* Where the device path of serial port 1..4 comes from (GetKxComPortPath). */
#define KX_COM_PATH_DEFAULT      0u  /* /dev/ttyS<port-1> */
#define KX_COM_PATH_VARIABLE     1u  /* the environment variable KXLIB_COM<port> */
#define KX_COM_PATH_USER_FILE    2u  /* $HOME/.config/kxlib/ports */
#define KX_COM_PATH_SYSTEM_FILE  3u  /* /etc/kxlib/ports */

/* The device path that OpenKxCommDevice would open for port 1..4 now, and
 * why.  The first that names one wins: a non-empty KXLIB_COM<port>, the
 * user's ports file, the system's ports file, /dev/ttyS<port-1>.  A ports
 * file holds lines "COM1=/dev/serial/by-id/..."; blanks around name and path,
 * empty lines and lines starting with '#' are ignored, and the last line for
 * a port wins.  The path is copied zero-terminated as the file system spells
 * it; source (may be NULL) receives a KX_COM_PATH_ value.  Needs no InitKxLib
 * and takes no lock.  Results: 0; KXLIB_ERR_PORT_NUMBER for a port outside
 * 1..4; KXLIB_ERR_INVALID_PARAM for a NULL path; KXLIB_ERR_IF_BUFFER_TOO_SMALL
 * when the path does not fit into pathSize bytes (path then holds "" when
 * pathSize is not 0; source is set all the same). */
KXLIB_API uint32_t GetKxComPortPath(uint32_t port, char* path, uint32_t pathSize, uint32_t* source);

/* Addition: the configuration files the library reads (the two ports files
 * above and /etc/kxlib/usb-ids) are read only when they are regular files of
 * at most KX_CONFIG_FILE_LIMIT bytes.  Any other (a device, a FIFO, a link to
 * one, a larger file, one that cannot be read) is taken as if it were not
 * there: every function answers as it would without the file.  The file is
 * noted for TakeKxIgnoredFile, so that a program can warn its user. */
#define KX_CONFIG_FILE_LIMIT     65536u
#define KX_IGNORED_NOT_REGULAR   1u  /* not a regular file: a device, a FIFO, a directory */
#define KX_IGNORED_TOO_LARGE     2u  /* larger than KX_CONFIG_FILE_LIMIT bytes */
#define KX_IGNORED_UNREADABLE    3u  /* there, but it could not be opened or read */

/* Addition: takes the oldest note of a configuration file that the library
 * ignored, and returns its reason (a KX_IGNORED_ value), or 0 when no note
 * waits.  The file's path is copied zero-terminated into path, cut to
 * pathSize - 1 bytes (path may be NULL); systemError (may be NULL) receives
 * the system's error number for KX_IGNORED_UNREADABLE, else 0.  A file is
 * noted once for each reason until its note is taken, however often it is
 * read meanwhile; at most 8 notes wait.  Needs no InitKxLib. */
KXLIB_API uint32_t TakeKxIgnoredFile(char* path, uint32_t pathSize, uint32_t* systemError);

/* Addition: an Intel HEX file read as the KxLoader window reads it. */

/* Every address of a program image lies below this (the firmware area starts
 * here), so a buffer of this size holds any image that reads. */
#define KX_HEX_IMAGE_LIMIT      0xC0000u

typedef struct KxHexImageInfo {
    uint32_t readError;      /* 0 when the file was read; else the messages say why */
    uint32_t imageMin;       /* lowest address written (0xFFFFFFFF: no data byte) */
    uint32_t imageMax;       /* highest address written */
    uint32_t imageSize;      /* imageMax - imageMin + 1 */
    uint32_t imageByteCount; /* data bytes decoded (bytes written twice count twice) */
    int32_t downloadBlock;   /* with a layout: 0 Flash 1, 1 Flash 2, 2 RAM; -1 none */
    uint32_t downloadReady;  /* with a layout: 1 when the image fits downloadBlock */
    char fitMessage[64];     /* with a layout: the fit's words, as the window shows them; else "" */
} KxHexImageInfo;

/* Reads the file at path (bytes as the file system spells them) and, when
 * layout (the 30 bytes of GetKxMemoryLayout) is not NULL, fits the image to
 * Flash 1, Flash 2 or RAM.  After a read the image's bytes from imageMin to
 * imageMax (0xFF where the file writes nothing), as DownloadKxProgram takes
 * them, are copied into image (imageBufferSize bytes; KX_HEX_IMAGE_LIMIT
 * always suffices).  The reader's messages (the window shows each in a box)
 * go into messages, Windows-1252, one a line, cut to messagesSize bytes with
 * the terminator (messages may be NULL when messagesSize is 0).  Needs no
 * InitKxLib and takes no lock.  Results: 0 whether or not the file read (see
 * info->readError); KXLIB_ERR_INVALID_PARAM for a NULL path, image or info;
 * KXLIB_ERR_IF_BUFFER_TOO_SMALL when the image does not fit into image;
 * KXLIB_ERR_NO_MEMORY when no room for the reader's buffer was left. */
KXLIB_API uint32_t ReadKxHexFile(const char* path, const uint8_t* layout, uint8_t* image,
                                 uint32_t imageBufferSize, KxHexImageInfo* info, char* messages,
                                 uint32_t messagesSize);

#ifdef __cplusplus
}
#endif

#endif /* KXLIB_KXLIB_H */
