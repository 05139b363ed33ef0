program ExcNestedFinally;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var Log: String;

function Run(n: Integer): String;
begin
  Result := 'start';
  try
    try
      if n = 1 then raise Exception.Create('x');
      Result := Result + ' ok';
    finally
      Log := Log + 'f' + IntToStr(n);
    end;
  except
    Result := Result + ' failed';
  end;
end;
begin
  WriteLn(Run(0));
  WriteLn(Run(1));
  WriteLn(Log);
end.
