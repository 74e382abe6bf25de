! START    0.0  0.0  0.0  0 0 0 0  marker
!
 +++ QD2      kommt mehrfach in den Tarvo-Daten vor.
 +++ QD1      kommt mehrfach in den CAD-Daten vor.
! +++ GONE     kommt in den Tarvo-Daten nicht vor, x,y,z=        0.0000        0.0000        1.0000


! +++ QD2: kein CAD-Wert vorhanden, x,y,z=        0.0000        0.0000     2100.0000
! +++ BEND: kein CAD-Wert vorhanden, x,y,z=        0.0000        0.0000     4000.0000


posi,'QD1','QD1',     -0.5000,2 ! CAD-/Tarvo-Abweichung=      0.5000 Offset=      0.0000 mm         
! posi,'QD2','QD2',      0.0005,2 ! CAD-/Tarvo-Abweichung=      1.0000 Offset=      1.0000 mm         
! posi,'M1','M1',      0.0500,2 ! CAD-/Tarvo-Abweichung=      0.0500 Offset=      0.0000 mm         
! +++ QF'X','QF'X': Name mit ' oder ! - keine posi-Zeile
posi,'QF5','QF6',      2.0000,2 ! CAD-/Tarvo-Abweichung=      2.0000 Offset=      0.0000 mm         
