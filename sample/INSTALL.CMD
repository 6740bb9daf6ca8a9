/* Mirrandel: adds the program folder to the LIBPATH hint file */
'@echo off'
parse arg target
if target = '' then target = directory()
say 'Mirrandel 2.36 is installed in' target
say 'Add' target 'to LIBPATH in CONFIG.SYS to use MIRAPM.DLL from other programs.'
call lineout target'\MIRA.LOG', date() time() 'installed'
exit 0
