program FmtFormatInts;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(Format('[%d] [%5d] [%-5d] [%05d] [%.4d]', [42, 42, 42, 42, 42]));
  WriteLn(Format('[%x] [%X] [%4x] [%.4x]', [255, 255, 10, 10]));
  WriteLn(Format('[%d] [%d] [%u]', [-1, High(Int64), 7]));
  WriteLn(Format('%d%% of %d', [50, 200]));
  WriteLn(Format('%s=%d; %s=%d', ['a', 1, 'b', 2]));
end.
