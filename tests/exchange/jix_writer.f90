! Writes an exchange file as another program would, each section with the format its keyword line
! names: a head, the beam and three elements.
program jix_writer
  implicit none
  character(len=16) :: label, blank, device
  character(len=*), parameter :: fbeam = '(2X,F10.5,2F5.0,F12.5,A)'
  character(len=*), parameter :: fele = '(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)'
  character(len=*), parameter :: ftab = '(3X,a16,3I4,5F17.7,I4)'
  open(10, file='out.jix', status='replace')
  write(10, '(A)') '$$-TARVO-Export  von "FORT" mit Version  7.07.07-W  vom  03.03.2015'
  write(10, '(A,4X,A)') '$VERSION        ', '  7.07.07-W  vom  03.03.2015'
  write(10, '(A,4X,A)') '$STRAHL         ', fbeam
  write(10, fbeam) 12.0d0, 6.0d0, 6.0d0, 7.5d0, ' ! design'
  write(10, fbeam) 12.0d0, 6.0d0, 6.0d0, 7.5d0, ' ! particle'
  write(10, '(A,4X,A,A,A)') '$ELEMENTE       ', fele, ';(3X,a16,4X,I4,4X,4f17.7);', ftab
  blank = ' '
  label = 'DRIFT-ONE'
  write(10, fele) label, 0, 2, 1, 1234.5678d0, 0.0d0, 0.0d0, 0.0d0, 0, blank
  label = 'QUAD'
  device = 'QDEV'
  write(10, fele) label, 7, 3, 1, 250.0d0, -1.2345678901d0, 30.0d0, 20.0d0, 2, device
  label = 'ATTR'
  write(10, ftab) label, 0, 38, 3, 1.5d0, 2.5d0, 3.5d0, 4.5d0, 5.5d0, 0
  write(10, '(A)') '$$ - Ende der Fahnenstange -'
  close(10)
end program jix_writer
